/*
 * Shows a notification by calling Notify on the desktop's notification service and hands back the
 * id the server answers with, which a later call can pass as replacesId to update that
 * notification in place.
 */
#include "core/automations/DBusNotificationSender.h"

#include <QDBusMessage>
#include <QDBusReply>
#include <QVariantMap>

namespace vorlune {

DBusNotificationSender::DBusNotificationSender(QDBusConnection connection) : m_connection(std::move(connection)) {}

std::expected<quint32, QString> DBusNotificationSender::send(const QString &title, const QString &body,
                                                             quint32 replacesId)
{
    if (!m_connection.isConnected())
        return std::unexpected(QStringLiteral("There is no session bus to show notifications on."));
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("vorlune")},
                            {QStringLiteral("sound-name"), QStringLiteral("message-new-instant")}};
    // Notify takes its arguments by position and type: name, replaced id, icon, summary, body,
    // actions, hints, timeout. The -1 leaves the timeout to the server.
    call << QStringLiteral("Vorlune") << replacesId << QString() << title << body << QStringList() << hints
         << qint32(-1);
    // Blocks the calling thread for up to 10 seconds.
    const QDBusReply<quint32> reply = m_connection.call(call, QDBus::Block, 10000);
    if (!reply.isValid())
        return std::unexpected(reply.error().message());
    return reply.value();
}

} // namespace vorlune
