/*
 * Checks how the session state follows logind: whether the screen is locked, whether the session
 * has the console, and when the machine wakes. The tests that talk to a service run a fake logind
 * on a private bus. A probe or event source listens on a named connection to that bus, the fake
 * sends a signal or holds back an answer, and the test waits for the state to change. Each of
 * these connections is dropped by name only after the objects using it have gone out of scope.
 */
#include "core/switching/SessionState.h"
#include "platform/x11/LogindSessionProbe.h"
#include "platform/x11/X11SystemEvents.h"
#include "support/FakeLogind.h"
#include "support/PrivateXServer.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <functional>
#include <gtest/gtest.h>

using namespace vorlune;
using namespace vorlune::test;

TEST(LogindSessionProbeTest, SessionStateFollowsLogindsSignals)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    FakeLogind logind(bus.address());
    ASSERT_TRUE(logind.startService());
    const QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), "session-probe");
    {
        x11::LogindSessionProbe probe(connection);
        SessionState state(probe);
        // The first answer has to be in before the delay is set, or the probe would not know the
        // session when the steps begin.
        ASSERT_TRUE(waitUntil([&] { return probe.currentSession() == SessionInfo{false, true}; }));
        // Once the session is known, logind's answers may be as slow as they like.
        logind.setReplyDelay(60'000);

        const std::optional<SwitchError> locked = SwitchError(SwitchError::Kind::screenLocked);
        const std::optional<SwitchError> away = SwitchError(SwitchError::Kind::sessionNotOnConsole);
        // The steps build on each other: each pair blocks switching and then frees it again, so
        // the next pair starts from an unblocked session.
        const struct {
            const char *what;
            std::function<void()> act;
            std::optional<SwitchError> blocking;
        } steps[] = {
            {"the screen locker says it locked", [&] { logind.setLocked(true); }, locked},
            {"and unlocked", [&] { logind.setLocked(false); }, std::nullopt},
            {"logind asks to lock", [&] { logind.sendLock(); }, locked},
            {"and to unlock", [&] { logind.sendUnlock(); }, std::nullopt},
            {"another session takes the console", [&] { logind.setActive(false); }, away},
            {"the console comes back", [&] { logind.setActive(true); }, std::nullopt},
        };
        for (const auto &step : steps) {
            SCOPED_TRACE(step.what);
            step.act();
            EXPECT_TRUE(waitUntil([&] { return state.blockingReason() == step.blocking; }));
        }
    }
    QDBusConnection::disconnectFromBus("session-probe");
}

TEST(LogindSessionProbeTest, AnAnswerNeverWaitsForLogind)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    FakeLogind logind(bus.address());
    ASSERT_TRUE(logind.startService());
    // Locked before the probe exists, so the lock has to be learnt from the delayed answer and not
    // from a signal.
    logind.setLocked(true);
    logind.setReplyDelay(2'000);
    const QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), "slow-logind");
    {
        x11::LogindSessionProbe probe(connection);
        SessionState state(probe);
        // Not known yet: the question is on its way, and the session counts as free.
        EXPECT_EQ(probe.currentSession(), std::nullopt);
        EXPECT_EQ(state.blockingReason(), std::nullopt);
        EXPECT_TRUE(waitUntil([&] { return state.isScreenLocked(); }));
    }
    QDBusConnection::disconnectFromBus("slow-logind");
}

// No fake service is started on this bus, so the session stays unknown, and an unknown session
// must not block switching.
TEST(LogindSessionProbeTest, AbsentLogindCountsAsUnlockedOnTheConsole)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    const QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), "absent-logind");
    {
        x11::LogindSessionProbe probe(connection);
        SessionState state(probe);
        QCoreApplication::processEvents();
        EXPECT_EQ(probe.currentSession(), std::nullopt);
        EXPECT_FALSE(state.isScreenLocked());
        EXPECT_TRUE(state.isOnConsole());
        EXPECT_EQ(state.blockingReason(), std::nullopt);
    }
    QDBusConnection::disconnectFromBus("absent-logind");
}

// Escaping writes an underscore and the character's two hex digits. A digit is escaped only in
// first place: 2 is 0x32, so 12 becomes _312, while c1 stays as it is. The hyphen, 0x2d, is
// escaped further on too, and an empty id becomes a lone underscore.
TEST(LogindSessionProbeTest, SessionPathsAreEscapedAsLogindEscapesThem)
{
    const struct {
        const char *id;
        const char *path;
    } cases[] = {{"2", "_32"}, {"12", "_312"}, {"c1", "c1"}, {"c-1", "c_2d1"}, {"", "_"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(x11::LogindSessionProbe::sessionPathFor(QString::fromLatin1(c.id)),
                  QStringLiteral("/org/freedesktop/login1/session/") + QString::fromLatin1(c.path));
    }
}

TEST(LogindSessionProbeTest, WakingIsReportedOnlyAfterSleep)
{
    PrivateBus bus;
    FakeLogind logind(bus.address());
    ASSERT_TRUE(logind.startService());
    const QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), "wake-events");
    PrivateXServer server(false);
    ASSERT_TRUE(server.isRunning());
    {
        x11::X11SystemEvents events(server.displayName(), connection);
        int woke = 0;
        QObject::connect(&events, &SystemEvents::woke, [&] { ++woke; });
        logind.sendPrepareForSleep(true);
        // Going to sleep sends the same signal with true, so the full 300 ms must pass without a
        // wake being reported.
        EXPECT_FALSE(waitUntil([&] { return woke > 0; }, 300));
        logind.sendPrepareForSleep(false);
        EXPECT_TRUE(waitUntil([&] { return woke > 0; }));
        EXPECT_EQ(woke, 1);
    }
    QDBusConnection::disconnectFromBus("wake-events");
}
