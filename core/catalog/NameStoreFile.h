#pragma once

#include "core/catalog/DesktopRecord.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <expected>
#include <optional>

namespace vorlune {

// Link id → (display UUID → Space key of the member desktop on that display).
using LinkGroups = QMap<QString, QMap<QString, QString>>;
// Display UUID → that display's desktop keys in the user's order.
using StoredOrders = QMap<QString, QStringList>;

// The whole content of "desktops.json".
struct NameStoreFile {
    static constexpr qint64 currentSchemaVersion = 2;

    qint64 schemaVersion = currentSchemaVersion;
    QDateTime updatedAt;
    QMap<QString, DesktopRecord> desktops;
    std::optional<StoredOrders> order;
    std::optional<LinkGroups> links;

    // Version 2, updated at `now`, nothing stored, neither orders nor links.
    static NameStoreFile fresh(const QDateTime &now);

    bool operator==(const NameStoreFile &) const = default;
    QJsonObject toJson() const;
    // Reads an object already brought to version 2; `now` fills missing creation dates.
    static std::expected<NameStoreFile, QString> fromJson(const QJsonObject &json, const QDateTime &now);

    // Pretty-printed UTF-8 with every object's members sorted by key.
    QByteArray encoded() const;
    // Parses, applies the version rule and reads; any failure means the bytes are damaged.
    static std::expected<NameStoreFile, QString> decoded(const QByteArray &bytes, const QDateTime &now);
};

} // namespace vorlune
