#pragma once

#include <QJsonObject>
#include <QString>
#include <cstdint>
#include <optional>

namespace vorlune {

// The window server's number of a desktop.
struct SpaceId {
    quint64 raw = 0;

    QString toString() const { return QString::number(raw); }
    bool operator==(const SpaceId &) const = default;
};

enum class SpaceKind : int {
    user = 0,
    system = 2,
    fullscreen = 4,
    unknown = -1,
};

// Maps the window server's "type" value; anything but 0, 2 and 4 (or no value) is unknown.
SpaceKind spaceKindFromWindowServerType(std::optional<qint64> type);
// Only the four raw values decode.
std::optional<SpaceKind> spaceKindFromRaw(qint64 raw);

// The application that owns a full-screen desktop.
struct RunningApp {
    qint32 pid = 0;
    std::optional<QString> bundleId;
    QString name;

    // The owner part of full-screen desktop keys: the bundle id when there is one
    // (even an empty one), else the name.
    QString ownerKey() const { return bundleId ? *bundleId : name; }

    bool operator==(const RunningApp &) const = default;
    QJsonObject toJson() const;
    static std::optional<RunningApp> fromJson(const QJsonObject &json);
};

// One desktop of one display.
struct Space {
    SpaceId id;
    QString uuid;   // empty when the window server gives none
    SpaceKind kind = SpaceKind::user;
    int indexOnDisplay = 0;
    std::optional<qint64> managedId;
    std::optional<RunningApp> fullscreenOwner;

    // The number the desktop overview shows for a user desktop: how many user
    // desktops stand up to and including this one.
    std::optional<int> desktopNumberAmong(const QList<Space> &spaces) const;

    bool operator==(const Space &) const = default;
    QJsonObject toJson() const;
    static std::optional<Space> fromJson(const QJsonObject &json);
};

} // namespace vorlune

template <>
struct std::hash<vorlune::SpaceId> {
    size_t operator()(const vorlune::SpaceId &id) const noexcept { return std::hash<quint64>{}(id.raw); }
};
