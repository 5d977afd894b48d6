#include "support/FakeLogind.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QTimer>

namespace vorlune::test {

FakeLogind::~FakeLogind()
{
    quit();
    wait(3000);
}

bool FakeLogind::startService()
{
    start();
    QElapsedTimer timer;
    timer.start();
    while (m_state == 0 && timer.elapsed() < 5000)
        QThread::msleep(5);
    return m_state == 1;
}

void FakeLogind::sendPrepareForSleep(bool starting)
{
    std::lock_guard lock(m_sleepLock);
    m_sleepSignals.append(starting);
}

void FakeLogind::run()
{
    const QString name = QStringLiteral("fake-logind-%1").arg(quintptr(this));
    {
        QDBusConnection bus = QDBusConnection::connectToBus(m_address, name);
        FakeLogindSession session;
        session.locked = &m_locked;
        session.active = &m_active;
        new FakeLogindSessionAdaptor(&session);
        QTimer sync;
        QObject::connect(&sync, &QTimer::timeout, [&] {
            QList<bool> due;
            {
                std::lock_guard lock(m_sleepLock);
                due.swap(m_sleepSignals);
            }
            for (const bool starting : due) {
                QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                                 QStringLiteral("org.freedesktop.login1.Manager"),
                                                                 QStringLiteral("PrepareForSleep"));
                signal << starting;
                bus.send(signal);
            }
        });
        sync.start(1);
        const bool ok = bus.isConnected() && bus.registerService(QStringLiteral("org.freedesktop.login1"))
                        && bus.registerObject(QStringLiteral("/org/freedesktop/login1/session/auto"), &session,
                                              QDBusConnection::ExportAdaptors);
        m_state = ok ? 1 : -1;
        if (ok)
            exec();
    }
    QDBusConnection::disconnectFromBus(name);
}

} // namespace vorlune::test
