#pragma once

#include "core/automations/NotificationSender.h"

#include <QDBusConnection>

namespace vorlune {

// org.freedesktop.Notifications on a bus (the session bus in the application).
// Safe to call from any thread.
class DBusNotificationSender : public NotificationSender {
public:
    explicit DBusNotificationSender(QDBusConnection connection = QDBusConnection::sessionBus());

    std::expected<quint32, QString> send(const QString &title, const QString &body, quint32 replacesId) override;

private:
    QDBusConnection m_connection;
};

} // namespace vorlune
