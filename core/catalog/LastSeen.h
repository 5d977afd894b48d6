#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <expected>
#include <optional>

namespace vorlune {

// Where a named desktop was last seen, so its name can follow it when its
// identity changes.
struct LastSeen {
    QString displayUuid;
    std::optional<QString> displayName;
    qint64 indexOnDisplay = 0;
    QDateTime at;
    std::optional<qint64> spaceCount;

    bool operator==(const LastSeen &) const = default;
    QJsonObject toJson() const;
    // The error text says which member was wrong.
    static std::expected<LastSeen, QString> fromJson(const QJsonObject &json);
};

} // namespace vorlune
