#pragma once

#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QThread>
#include <atomic>

namespace vorlune::test {

// One login session as logind shows it: its properties at logind's own path for
// it and at the "auto" path, each answer sent `delayMs` after the question.
class FakeLogindSession : public QDBusVirtualObject {
    Q_OBJECT
public:
    std::atomic<bool> *locked = nullptr;
    std::atomic<bool> *active = nullptr;
    std::atomic<int> *delayMs = nullptr;

    QString introspect(const QString &path) const override;
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;
};

// org.freedesktop.login1 on a bus of the test's own, answering from a thread of
// its own so that blocking calls of the code under test get their reply. Its
// session has the id "2"; a change to it is told as logind tells it, with the
// session's PropertiesChanged signal.
class FakeLogind : public QThread {
    Q_OBJECT
public:
    explicit FakeLogind(QString busAddress) : m_address(std::move(busAddress)) {}
    ~FakeLogind() override;

    // Starts the service and waits until it owns its name.
    bool startService();
    void setLocked(bool locked);
    void setActive(bool active);
    // How long logind takes to answer a question; signals are never held back.
    void setReplyDelay(int ms) { m_delayMs = ms; }
    // logind's Lock and Unlock signals of the session, asking its screen locker to act.
    void sendLock();
    void sendUnlock();
    // Sends logind's PrepareForSleep signal; several are sent in the order asked.
    void sendPrepareForSleep(bool starting);

    static inline const QString sessionPath = QStringLiteral("/org/freedesktop/login1/session/_32");

protected:
    void run() override;

private:
    // Sends `signal` from the service's own thread, after those asked before it.
    void send(const QDBusMessage &signal);
    void propertyChanged(const char *name, bool value);

    QString m_address;
    std::atomic<bool> m_locked = false;
    std::atomic<bool> m_active = true;
    std::atomic<int> m_delayMs = 0;
    std::atomic<int> m_state = 0; // 0 starting, 1 ready, -1 failed
    std::atomic<QObject *> m_context = nullptr; // lives in the service's thread while it runs
};

} // namespace vorlune::test
