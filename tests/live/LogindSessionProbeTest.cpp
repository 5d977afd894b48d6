#include "core/switching/SessionState.h"
#include "platform/x11/LogindSessionProbe.h"
#include "platform/x11/X11SystemEvents.h"
#include "support/FakeLogind.h"
#include "support/PrivateXServer.h"
#include "support/WaitUntil.h"

#include <QDBusConnection>
#include <gtest/gtest.h>

using namespace vorlune;
using namespace vorlune::test;

TEST(LogindSessionProbeTest, SessionStateFollowsLogind)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    FakeLogind logind(bus.address());
    ASSERT_TRUE(logind.startService());
    const QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), "session-probe");
    // The program gives logind half a second; a busy machine is given seconds.
    x11::LogindSessionProbe probe(connection, 10'000);
    SessionState state(probe);

    EXPECT_EQ(probe.currentSession(), (SessionInfo{false, true}));
    EXPECT_EQ(state.blockingReason(), std::nullopt);
    logind.setLocked(true);
    EXPECT_TRUE(state.isScreenLocked());
    EXPECT_EQ(state.blockingReason(), SwitchError(SwitchError::Kind::screenLocked));
    logind.setLocked(false);
    logind.setActive(false);
    EXPECT_FALSE(state.isOnConsole());
    EXPECT_EQ(state.blockingReason(), SwitchError(SwitchError::Kind::sessionNotOnConsole));
    QDBusConnection::disconnectFromBus("session-probe");
}

TEST(LogindSessionProbeTest, AbsentLogindCountsAsUnlockedOnTheConsole)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    const QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), "absent-logind");
    x11::LogindSessionProbe probe(connection);
    SessionState state(probe);
    EXPECT_EQ(probe.currentSession(), std::nullopt);
    EXPECT_FALSE(state.isScreenLocked());
    EXPECT_TRUE(state.isOnConsole());
    EXPECT_EQ(state.blockingReason(), std::nullopt);
    QDBusConnection::disconnectFromBus("absent-logind");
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
        EXPECT_FALSE(waitUntil([&] { return woke > 0; }, 300));
        logind.sendPrepareForSleep(false);
        EXPECT_TRUE(waitUntil([&] { return woke > 0; }));
        EXPECT_EQ(woke, 1);
    }
    QDBusConnection::disconnectFromBus("wake-events");
}
