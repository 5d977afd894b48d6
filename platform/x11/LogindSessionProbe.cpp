/*
 * Keeps a cached session state fed by asynchronous D-Bus replies and signals. The first read goes
 * to the "auto" path; the Id in its answer yields the session's own path, whose signals are
 * connected before a second read. Replies and property signals merge through take(), while Lock
 * and Unlock set the locked state directly. A change of the service's owner clears the state and
 * starts a new read if there is a new owner.
 */
#include "platform/x11/LogindSessionProbe.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

namespace vorlune::x11 {

namespace {

// Keeps unknown apart from false: a missing key or a value that is not a bool gives nullopt.
// Values may arrive wrapped in a QDBusVariant, which is opened first.
std::optional<bool> flag(const QVariantMap &properties, const QString &key)
{
    if (!properties.contains(key))
        return std::nullopt;
    QVariant value = properties.value(key);
    if (value.typeId() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    if (value.typeId() != qMetaTypeId<bool>())
        return std::nullopt;
    return value.toBool();
}

} // namespace

LogindSessionProbe::LogindSessionProbe(QDBusConnection bus, QObject *parent) : QObject(parent), m_bus(std::move(bus))
{
    // Without a bus nothing is watched or read, so the session stays unknown.
    if (!m_bus.isConnected())
        return;
    // A logind that restarts keeps its sessions; one that goes leaves the session unknown.
    auto *watcher = new QDBusServiceWatcher(service, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &, const QString &owner) {
                // The old state is dropped before the new owner is asked, since its answer comes
                // later. If no Id was ever learned, m_path is empty and the "auto" path is tried
                // again, which then also connects the signals.
                m_session.reset();
                if (!owner.isEmpty())
                    read(m_path.isEmpty() ? autoSessionPath : m_path);
            });
    read(autoSessionPath);
}

QString LogindSessionProbe::sessionPathFor(const QString &id)
{
    // Every byte but a letter, or a digit after the first, becomes "_" and two hex digits.
    QString label;
    // Works on UTF-8 bytes: "c1" stays "c1", while "2" becomes "_32" because a leading digit is
    // escaped. The uchar cast below keeps a byte such as 0xC3 from turning negative, giving "_c3".
    const QByteArray bytes = id.toUtf8();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (letter || (digit && i > 0))
            label += QLatin1Char(c);
        else
            label += QStringLiteral("_%1").arg(uchar(c), 2, 16, QLatin1Char('0'));
    }
    // An object path may not have an empty element, so an empty id still gets a label.
    if (label.isEmpty())
        label = QStringLiteral("_");
    return QStringLiteral("/org/freedesktop/login1/session/") + label;
}

void LogindSessionProbe::read(const QString &path)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("GetAll"));
    call << sessionInterface;
    // Being a child of the probe, the watcher dies with it and its handler cannot run on a
    // destroyed probe.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *answer) {
        answer->deleteLater();
        const QDBusMessage reply = answer->reply();
        // An error reply leaves the state as it was; it does not clear it.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return;
        const QVariant first = reply.arguments().front();
        // QtDBus hands over a map inside a reply still marshalled, as a QDBusArgument, so any
        // other type is not the expected answer.
        if (first.typeId() != qMetaTypeId<QDBusArgument>())
            return;
        const QDBusArgument argument = first.value<QDBusArgument>();
        // A reply of another shape than a{sv} would read as garbage.
        if (argument.currentSignature() != QStringLiteral("a{sv}"))
            return;
        QVariantMap properties;
        argument >> properties;
        take(properties);
        // Only an answer that arrives before the path is known leads to follow(); the read that
        // follow() starts finds m_path set, so the two do not call each other endlessly.
        if (m_path.isEmpty()) {
            QVariant id = properties.value(QStringLiteral("Id"));
            if (id.typeId() == qMetaTypeId<QDBusVariant>())
                id = id.value<QDBusVariant>().variant();
            if (id.typeId() == QMetaType::QString && !id.toString().isEmpty())
                follow(sessionPathFor(id.toString()));
        }
    });
}

void LogindSessionProbe::follow(const QString &path)
{
    m_path = path;
    // SLOT() signatures are matched as text at run time, so changing a slot's parameters means
    // changing these strings too.
    m_bus.connect(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                  QStringLiteral("PropertiesChanged"), this,
                  SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    m_bus.connect(service, path, sessionInterface, QStringLiteral("Lock"), this, SLOT(locked()));
    m_bus.connect(service, path, sessionInterface, QStringLiteral("Unlock"), this, SLOT(unlocked()));
    // What changed between the first answer and the signals being followed.
    read(path);
}

void LogindSessionProbe::take(const QVariantMap &properties)
{
    // Starts from the known state, so a signal carrying only LockedHint leaves onConsole alone. A
    // key that is present but unreadable does overwrite the old value, with unknown.
    SessionInfo session = m_session.value_or(SessionInfo{});
    if (properties.contains(QStringLiteral("LockedHint")))
        session.screenLocked = flag(properties, QStringLiteral("LockedHint"));
    if (properties.contains(QStringLiteral("Active")))
        session.onConsole = flag(properties, QStringLiteral("Active"));
    m_session = session;
}

void LogindSessionProbe::propertiesChanged(const QString &interface, const QVariantMap &changed,
                                           const QStringList &invalidated)
{
    // The signal is shared by all interfaces of the object; the others' properties say nothing
    // about the session.
    if (interface != sessionInterface)
        return;
    take(changed);
    // A property said to have changed without its value is read again.
    if (invalidated.contains(QStringLiteral("LockedHint")) || invalidated.contains(QStringLiteral("Active")))
        read(m_path);
}

void LogindSessionProbe::locked()
{
    // Asked to lock: the screen locker sets LockedHint once it has, or not at all.
    SessionInfo session = m_session.value_or(SessionInfo{});
    // Set ahead of the hint; a later LockedHint, from a signal or a read, replaces it through
    // take().
    session.screenLocked = true;
    m_session = session;
}

void LogindSessionProbe::unlocked()
{
    SessionInfo session = m_session.value_or(SessionInfo{});
    session.screenLocked = false;
    m_session = session;
}

} // namespace vorlune::x11

#include "moc_LogindSessionProbe.cpp"
