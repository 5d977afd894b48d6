#pragma once

#include "core/spaces/DisplayId.h"
#include "core/spaces/Space.h"

#include <QDateTime>
#include <QList>
#include <optional>

namespace vorlune {

// One display and its desktops, in the order the desktop overview shows them.
struct DisplaySpaces {
    DisplayId display;
    QList<Space> spaces;
    SpaceId currentId;

    std::optional<Space> spaceWithId(SpaceId id) const;
    std::optional<Space> currentSpace() const { return spaceWithId(currentId); }
    std::optional<int> currentIndex() const;

    bool operator==(const DisplaySpaces &) const = default;
    QJsonObject toJson() const;
    static std::optional<DisplaySpaces> fromJson(const QJsonObject &json);
};

struct SpaceOnDisplay {
    Space space;
    DisplayId display;

    bool operator==(const SpaceOnDisplay &) const = default;
};

// Where the owner token of a "fullscreen:" key and its position among that
// owner's full-screen desktops, from 0.
struct OwnerToken {
    QString token;
    int index = 0;

    bool operator==(const OwnerToken &) const = default;
};

// Every display with its desktops at one moment.
struct SpaceSnapshot {
    QList<DisplaySpaces> displays;
    QDateTime takenAt;

    QList<SpaceOnDisplay> allSpaces() const;
    bool isSharedMainDisplay() const;
    std::optional<DisplaySpaces> displaySpacesForUuid(const QString &uuid) const;
    DisplayId effectiveDisplay(const DisplayId &display) const;
    std::optional<SpaceOnDisplay> spaceWithId(SpaceId id) const;
    std::optional<SpaceOnDisplay> spaceWithUuid(const QString &uuid) const;
    QList<SpaceOnDisplay> fullscreenSpacesOwnedBy(const QString &token) const;

    // The text that names a desktop across snapshots and restarts; no value when
    // no form fits (callers then use unkeyedKey()).
    std::optional<QString> desktopKey(const Space &space, const DisplayId &display) const;
    std::optional<SpaceOnDisplay> spaceForDesktopKey(const QString &key) const;
    static OwnerToken splitOwnerToken(const QString &text);
    static QString unkeyedKey(SpaceId id) { return QStringLiteral("unkeyed:") + id.toString(); }

    bool operator==(const SpaceSnapshot &) const = default;
    QJsonObject toJson() const;
    static std::optional<SpaceSnapshot> fromJson(const QJsonObject &json);
};

namespace desktopkey {
inline const QString primaryPrefix = QStringLiteral("primary:");
inline const QString fullscreenPrefix = QStringLiteral("fullscreen:");
inline const QString unkeyedPrefix = QStringLiteral("unkeyed:");
} // namespace desktopkey

} // namespace vorlune
