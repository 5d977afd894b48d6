#include "platform/x11/LogindSessionProbe.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariantMap>

namespace vorlune::x11 {

LogindSessionProbe::LogindSessionProbe(QDBusConnection bus, int timeoutMs) : m_bus(std::move(bus)), m_timeoutMs(timeoutMs)
{
}

std::optional<SessionInfo> LogindSessionProbe::currentSession()
{
    if (!m_bus.isConnected())
        return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(service, sessionPath,
                                                       QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("GetAll"));
    call << sessionInterface;
    const QDBusMessage answer = m_bus.call(call, QDBus::Block, m_timeoutMs);
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty())
        return std::nullopt;
    const QVariant first = answer.arguments().front();
    QVariantMap properties;
    if (first.typeId() != qMetaTypeId<QDBusArgument>())
        return std::nullopt;
    const QDBusArgument argument = first.value<QDBusArgument>();
    // A reply of another shape than a{sv} would read as garbage.
    if (argument.currentSignature() != QStringLiteral("a{sv}"))
        return std::nullopt;
    argument >> properties;
    const auto flag = [&](const char *key) -> std::optional<bool> {
        QVariant value = properties.value(QString::fromLatin1(key));
        if (value.typeId() == qMetaTypeId<QDBusVariant>())
            value = value.value<QDBusVariant>().variant();
        if (value.typeId() != QMetaType::Bool)
            return std::nullopt;
        return value.toBool();
    };
    return SessionInfo{flag("LockedHint"), flag("Active")};
}

} // namespace vorlune::x11
