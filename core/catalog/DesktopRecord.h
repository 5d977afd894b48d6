#pragma once

#include "core/catalog/LastSeen.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <expected>
#include <optional>

namespace vorlune {

// What is stored for one named desktop.
struct DesktopRecord {
    QString name;
    QStringList aliases;
    std::optional<QString> icon;
    std::optional<QString> color;
    bool isDimmed = false;
    QDateTime createdAt;
    std::optional<LastSeen> lastSeen;

    // A record may hold only an icon, colour, aliases or shortcut of a desktop the
    // user has not named: its name is then blank, and the desktop keeps its label.
    bool hasName() const;
    // The record as it is worked on and shown: its name and aliases within the
    // naming rules' bounds (NameRules::withinLength, withinAliasCount). What is
    // stored stays as it was written.
    DesktopRecord withinRules() const;

    bool operator==(const DesktopRecord &) const = default;
    QJsonObject toJson() const;
    // `now` fills a missing creation date.
    static std::expected<DesktopRecord, QString> fromJson(const QJsonObject &json, const QDateTime &now);
};

} // namespace vorlune
