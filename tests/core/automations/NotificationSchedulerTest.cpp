/*
 * Runs scheduled notifications end to end over D-Bus: an executor or the test hands a notification
 * to the scheduler, the scheduler passes it to the sender when due, and a fake service on a
 * private bus stores what arrives. Both ends live in this process but use separate connections, so
 * calls really cross the bus. The fake belongs to the test's thread and receives calls only while
 * events are handled, so a test has to wait with eventually() before it reads fake.shown.
 */
#include "core/automations/ChildSessions.h"
#include "core/automations/DBusNotificationSender.h"
#include "core/automations/NotificationScheduler.h"
#include "core/automations/SystemActionExecutor.h"

#include "ProcessTable.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QObject>
#include <QProcess>
#include <QVariantMap>
#include <cmath>
#include <gtest/gtest.h>
#include <mutex>

using namespace vorlune;
using namespace std::chrono_literals;
using vorlune::testing::eventually;

namespace {

struct Shown {
    QString appName;
    quint32 replacesId;
    QString summary;
    QString body;
};

// Stands in for the desktop's notification daemon on the test's own bus.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    std::vector<Shown> shown;

public slots:
    uint Notify(const QString &appName, uint replacesId, const QString &, const QString &summary, const QString &body,
                const QStringList &, const QVariantMap &, int)
    {
        shown.push_back({appName, replacesId, summary, body});
        // Ids start at 101 for the first notification and 102 for the second, so a test can
        // recognise them when they come back as replacesId.
        return uint(shown.size()) + 100;
    }
};

// A private session bus, so the test never meets the desktop's own daemon.
class NotificationSchedulerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // --nofork keeps the daemon in the process that QProcess started, so killing that pid ends
        // it. The printed address is the only way the test learns where to connect.
        m_daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address"});
        ASSERT_TRUE(m_daemon.waitForStarted(30'000));
        ASSERT_TRUE(eventually([&] { return m_daemon.canReadLine(); }));
        const QString address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        m_service = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, "fake-notifications"));
        m_client = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, "vorlune-client"));
        ASSERT_TRUE(m_service->isConnected() && m_client->isConnected());
        // The object is registered before the service name is claimed, so whoever sees the name
        // also finds an object that answers.
        ASSERT_TRUE(m_service->registerObject("/org/freedesktop/Notifications", &fake, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(m_service->registerService("org.freedesktop.Notifications"));
        sender = std::make_unique<DBusNotificationSender>(*m_client);
    }

    void TearDown() override
    {
        // The sender was built on the client connection, so it goes before that connection does.
        sender.reset();
        m_service.reset();
        m_client.reset();
        // Qt keeps a named connection until it is disconnected by name. Left in place, the next
        // test's connectToBus would get this one back, still tied to a dead daemon.
        QDBusConnection::disconnectFromBus("fake-notifications");
        QDBusConnection::disconnectFromBus("vorlune-client");
        // The pid is 0 if the daemon never started, and then there is nothing to kill.
        if (m_daemon.processId() > 0) {
            m_daemon.kill(); // by its own pid
            m_daemon.waitForFinished(5000);
        }
    }

    FakeNotifications fake;
    std::unique_ptr<DBusNotificationSender> sender;

private:
    QProcess m_daemon;
    std::unique_ptr<QDBusConnection> m_service;
    std::unique_ptr<QDBusConnection> m_client;
};

} // namespace

TEST_F(NotificationSchedulerTest, ThePomodoroAnnouncesItsBreakWhenTheWorkPeriodEnds)
{
    // The second argument is how long one second of delay lasts. Zero minutes of work gives the
    // minimum delay of 1 second, here 1 ms.
    NotificationScheduler scheduler(*sender, 1ms);
    ChildSessions children;
    SystemActionExecutor executor(scheduler, children);
    ASSERT_TRUE(executor.startPomodoro(0, 5, {}));
    ASSERT_TRUE(eventually([&] { return !fake.shown.empty(); }));
    ASSERT_EQ(fake.shown.size(), 1u);
    EXPECT_EQ(fake.shown[0].appName, "Vorlune");
    EXPECT_EQ(fake.shown[0].summary, "Break time");
    EXPECT_EQ(fake.shown[0].body, "Time to stretch and rest your eyes for 5 minutes.");
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

TEST_F(NotificationSchedulerTest, ALaterPomodoroReplacesThePendingBreak)
{
    // Seconds apart, so that a busy machine never lets the first come due before
    // the second replaces it.
    NotificationScheduler scheduler(*sender, 1ms);
    ChildSessions children;
    SystemActionExecutor executor(scheduler, children);
    ASSERT_TRUE(executor.startPomodoro(25, 5, {}));  // due after 1.5 s
    ASSERT_TRUE(executor.startPomodoro(50, 10, {})); // due after 3 s
    EXPECT_EQ(scheduler.pendingCount(), 1);
    ASSERT_TRUE(eventually([&] { return !fake.shown.empty(); }));
    // The condition never holds, so this handles events for the full 400 ms and gives a wrongly
    // kept first break time to arrive and be counted.
    eventually([] { return false; }, 400ms);
    ASSERT_EQ(fake.shown.size(), 1u);
    EXPECT_EQ(fake.shown[0].body, "Time to stretch and rest your eyes for 10 minutes.");

    // The next break takes the place of the one shown.
    ASSERT_TRUE(executor.startPomodoro(0, 5, {}));
    ASSERT_TRUE(eventually([&] { return fake.shown.size() == 2; }));
    // 101 is the id the fake returned for the first notification, so the sender has to remember it
    // and send it along with the next.
    EXPECT_EQ(fake.shown[1].replacesId, 101u);
}

TEST_F(NotificationSchedulerTest, AFailedDeliveryIsReported)
{
    QDBusConnection nowhere = QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), "nowhere");
    DBusNotificationSender broken(nowhere);
    NotificationScheduler scheduler(broken, 1ms);
    std::mutex mutex;
    QString title, error;
    scheduler.onSendFailed = [&](const QString &failedTitle, const QString &text) {
        // The lock covers both strings, so the waiting test never sees one half written if the
        // callback runs on another thread.
        std::lock_guard lock(mutex);
        title = failedTitle;
        error = text;
    };
    scheduler.schedule(SystemActionExecutor::breakNotification(0, 5));
    EXPECT_TRUE(eventually([&] { std::lock_guard lock(mutex); return !error.isEmpty(); }));
    std::lock_guard lock(mutex);
    EXPECT_EQ(title, "Break time");
    QDBusConnection::disconnectFromBus("nowhere");
}

TEST_F(NotificationSchedulerTest, DelaysBeyondTheClockOrNotANumberStayPendingOrComeAtOnce)
{
    // Without a time scale the delays count in real seconds. A delay of 1e300 fits no clock and
    // has to stay pending instead of overflowing into the past, while one that is not a number is
    // delivered at once.
    NotificationScheduler scheduler(*sender);
    scheduler.schedule({"far", "Far", "", 1e300});
    scheduler.schedule({"nan", "Never a number", "", std::nan("")});
    EXPECT_TRUE(scheduler.pending("far"));
    ASSERT_TRUE(eventually([&] { return !fake.shown.empty(); }));
    EXPECT_EQ(fake.shown[0].summary, "Never a number");
    EXPECT_EQ(scheduler.pendingCount(), 1);
}

#include "NotificationSchedulerTest.moc"
