#pragma once

#include <QString>
#include <expected>

namespace vorlune {

// Shows one desktop notification at once. replacesId is the id an earlier
// notification got (0 for none); the result is the id of this one.
class NotificationSender {
public:
    virtual ~NotificationSender() = default;
    virtual std::expected<quint32, QString> send(const QString &title, const QString &body, quint32 replacesId) = 0;
};

} // namespace vorlune
