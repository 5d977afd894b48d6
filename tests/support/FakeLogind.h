#pragma once

#include <QDBusAbstractAdaptor>
#include <QList>
#include <QThread>
#include <atomic>
#include <mutex>

namespace vorlune::test {

class FakeLogindSession : public QObject {
    Q_OBJECT
public:
    std::atomic<bool> *locked = nullptr;
    std::atomic<bool> *active = nullptr;
};

class FakeLogindSessionAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Session")
    Q_PROPERTY(bool LockedHint READ lockedHint)
    Q_PROPERTY(bool Active READ active)
public:
    explicit FakeLogindSessionAdaptor(FakeLogindSession *session) : QDBusAbstractAdaptor(session), m_session(session) {}
    bool lockedHint() const { return *m_session->locked; }
    bool active() const { return *m_session->active; }

private:
    FakeLogindSession *m_session;
};

// org.freedesktop.login1 on a bus of the test's own, answering from a thread of
// its own so that blocking calls of the code under test get their reply.
class FakeLogind : public QThread {
    Q_OBJECT
public:
    explicit FakeLogind(QString busAddress) : m_address(std::move(busAddress)) {}
    ~FakeLogind() override;

    // Starts the service and waits until it owns its name.
    bool startService();
    void setLocked(bool locked) { m_locked = locked; }
    void setActive(bool active) { m_active = active; }
    // Sends logind's PrepareForSleep signal; several are sent in the order asked.
    void sendPrepareForSleep(bool starting);

protected:
    void run() override;

private:
    QString m_address;
    std::atomic<bool> m_locked = false;
    std::atomic<bool> m_active = true;
    std::atomic<int> m_state = 0; // 0 starting, 1 ready, -1 failed
    std::mutex m_sleepLock;
    QList<bool> m_sleepSignals; // not yet sent
};

} // namespace vorlune::test
