/*
 * Answers property questions about one login session and emits logind's signals, from a thread of
 * its own. run() keeps the bus connection, the session object and a context object on its stack
 * for as long as exec() turns. The test's thread reaches the session through atomics and the bus
 * through events queued to the context object. startService() has to succeed before a signal is
 * sent, and the destructor joins the thread.
 */
#include "support/FakeLogind.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QTimer>
#include <QVariantMap>

namespace vorlune::test {

namespace {

const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

} // namespace

QString FakeLogindSession::introspect(const QString &) const
{
    return QStringLiteral(R"(<interface name="org.freedesktop.login1.Session">
  <property name="Id" type="s" access="read"/>
  <property name="LockedHint" type="b" access="read"/>
  <property name="Active" type="b" access="read"/>
  <signal name="Lock"/>
  <signal name="Unlock"/>
</interface>)");
}

// False makes QtDBus send an error itself; true promises a reply, which the timer sends later. The
// object is registered for a whole subtree, so the two paths it stands for are picked out here.
bool FakeLogindSession::handleMessage(const QDBusMessage &message, const QDBusConnection &connection)
{
    const bool known = message.path() == FakeLogind::sessionPath
                    || message.path() == QStringLiteral("/org/freedesktop/login1/session/auto");
    if (!known || message.interface() != propertiesInterface)
        return false;
    // The answer is made when logind would have it ready, as the state is then; the
    // thread goes on meanwhile.
    QTimer::singleShot(delayMs->load(), this, [this, connection, message] {
        // With a delay of 200 ms, a setLocked(true) made 50 ms after the question is already in
        // this answer.
        const QVariantMap properties{{QStringLiteral("Id"), QStringLiteral("2")},
                                     {QStringLiteral("LockedHint"), bool(*locked)},
                                     {QStringLiteral("Active"), bool(*active)}};
        const QList<QVariant> arguments = message.arguments();
        const QString asked = arguments.value(1).toString();
        QDBusMessage reply;
        // GetAll is answered with the map itself (a{sv}). Get wraps its value in a QDBusVariant,
        // as the interface declares that result as v and a bare bool would go out as b.
        if (message.member() == QStringLiteral("GetAll") && arguments.value(0).toString() == sessionInterface)
            reply = message.createReply(QVariant::fromValue(properties));
        else if (message.member() == QStringLiteral("Get") && arguments.value(0).toString() == sessionInterface
                 && properties.contains(asked))
            reply = message.createReply(QVariant::fromValue(QDBusVariant(properties.value(asked))));
        else
            reply = message.createErrorReply(QDBusError::UnknownProperty, QStringLiteral("No such property"));
        QDBusConnection(connection).send(reply);
    });
    return true;
}

FakeLogind::~FakeLogind()
{
    quit();
    // A thread still running when destroyed would end the whole test program.
    wait();
}

// A failed start ends the wait at once with false; so does reaching 30 s without an answer from
// run().
bool FakeLogind::startService()
{
    start();
    QElapsedTimer timer;
    timer.start();
    while (m_state == 0 && timer.elapsed() < 30'000)
        QThread::msleep(5);
    return m_state == 1;
}

void FakeLogind::setLocked(bool locked)
{
    // Stored before the signal is queued, so a client that asks back on hearing it reads the new
    // state.
    m_locked = locked;
    propertyChanged("LockedHint", locked);
}

void FakeLogind::setActive(bool active)
{
    m_active = active;
    propertyChanged("Active", active);
}

void FakeLogind::propertyChanged(const char *name, bool value)
{
    QDBusMessage signal = QDBusMessage::createSignal(sessionPath, propertiesInterface,
                                                     QStringLiteral("PropertiesChanged"));
    signal << sessionInterface << QVariantMap{{QString::fromLatin1(name), value}} << QStringList();
    send(signal);
}

// LockedHint stays as it is; a test that plays the locker's part calls setLocked() itself.
void FakeLogind::sendLock()
{
    send(QDBusMessage::createSignal(sessionPath, sessionInterface, QStringLiteral("Lock")));
}

void FakeLogind::sendUnlock()
{
    send(QDBusMessage::createSignal(sessionPath, sessionInterface, QStringLiteral("Unlock")));
}

void FakeLogind::sendPrepareForSleep(bool starting)
{
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                     QStringLiteral("org.freedesktop.login1.Manager"),
                                                     QStringLiteral("PrepareForSleep"));
    signal << starting;
    send(signal);
}

void FakeLogind::send(const QDBusMessage &signal)
{
    // Events queued to one object run in the order posted, which keeps the signals in order. While
    // there is no context, before run() sets it or after exec() ends, the signal is dropped.
    if (QObject *context = m_context)
        QMetaObject::invokeMethod(context, [this, signal] {
            QDBusConnection(QStringLiteral("fake-logind-%1").arg(quintptr(this))).send(signal);
        }, Qt::QueuedConnection);
}

void FakeLogind::run()
{
    const QString name = QStringLiteral("fake-logind-%1").arg(quintptr(this));
    {
        QDBusConnection bus = QDBusConnection::connectToBus(m_address, name);
        FakeLogindSession session;
        session.locked = &m_locked;
        session.active = &m_active;
        session.delayMs = &m_delayMs;
        // The object is in place before the name is taken, so a client that sees the name appear
        // finds it.
        const bool ok = bus.isConnected()
                        && bus.registerVirtualObject(QStringLiteral("/org/freedesktop/login1/session"), &session,
                                                     QDBusConnection::SubPath)
                        && bus.registerService(QStringLiteral("org.freedesktop.login1"));
        QObject context;
        m_context = &context;
        // Set after m_context, so once startService() has returned true, send() finds a context.
        m_state = ok ? 1 : -1;
        if (ok)
            exec();
        m_context = nullptr;
    }
    // The block above has ended by now, so the session and the handle on the connection are gone
    // before it is closed by name.
    QDBusConnection::disconnectFromBus(name);
}

} // namespace vorlune::test

#include "moc_FakeLogind.cpp"
