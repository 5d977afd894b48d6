/*
 * Drives a watcher that polls a permission check until it turns true or a deadline passes, using
 * the fixture's own flag, a manual clock and a captured log. The tests call tick() by hand so that
 * a poll happens exactly where they say, except for one that lets the timer run on the event loop.
 * A grant shows in two places: the counter raised by onGranted and the lines collected from
 * SystemLog.
 */
#include "Vorlune/state/InputCapabilityWatcher.h"
#include "platform/fake/ManualClock.h"
#include "Vorlune/state/SystemLog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <gtest/gtest.h>

using namespace vorlune::app;

namespace {

class InputCapabilityWatcherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SystemLog::setSink([this](const QString &line) { lines << line; });
        watcher.onGranted = [this] { ++granted; };
    }
    // The sink captures this fixture and is set through a static call, so it is cleared before the
    // fixture's lines go away.
    void TearDown() override { SystemLog::setSink({}); }

    bool permission = false;
    std::shared_ptr<vorlune::fake::ManualClock> clock = std::make_shared<vorlune::fake::ManualClock>();
    int granted = 0;
    QStringList lines;
    // Stays below permission and clock: members are initialised in declaration order, and the
    // watcher is handed the clock here.
    InputCapabilityWatcher watcher{[this] { return permission; }, clock};
};

} // namespace

TEST_F(InputCapabilityWatcherTest, AGrantWhilePollingIsReportedOnce)
{
    EXPECT_EQ(watcher.interval, 1.5);
    EXPECT_EQ(watcher.maxDuration, 600);
    watcher.start();
    EXPECT_TRUE(watcher.isPolling());
    watcher.tick();
    EXPECT_EQ(granted, 0);
    permission = true;
    watcher.tick();
    EXPECT_EQ(granted, 1);
    EXPECT_FALSE(watcher.isPolling());
    EXPECT_EQ(lines, QStringList{QStringLiteral(
                         "Vorlune: Accessibility granted while running; starting the taps that need it")});
    // The permission is still held, so a new start has nothing to wait for and neither polls nor
    // reports again.
    watcher.start();
    EXPECT_FALSE(watcher.isPolling());
    EXPECT_EQ(granted, 1);
}

TEST_F(InputCapabilityWatcherTest, StartsWhilePollingOnlyMoveTheDeadline)
{
    watcher.start();
    clock->advance(10);
    watcher.start();
    clock->advance(10);
    watcher.start();
    // The deadline counts from the latest start: the clock begins at 1000, two advances bring it
    // to 1020, and 600 more gives 1620.
    EXPECT_EQ(watcher.stopAt, 1020 + 600);
    clock->advance(1619.9 - clock->now());
    watcher.tick();
    EXPECT_TRUE(watcher.isPolling());
    // The deadline itself already ends polling: a tick at 1619.9 goes on, one at 1620 stops
    // without a report.
    clock->advance(1620 - clock->now());
    watcher.tick();
    EXPECT_FALSE(watcher.isPolling());
    EXPECT_EQ(granted, 0);
    EXPECT_TRUE(lines.isEmpty());
}

TEST_F(InputCapabilityWatcherTest, ARevokedAndRegrantedPermissionIsReportedAgainOnlyAfterAStart)
{
    watcher.start();
    permission = true;
    watcher.tick();
    permission = false;
    watcher.tick();
    permission = true;
    watcher.tick();
    EXPECT_EQ(granted, 1);
    permission = false;
    watcher.start();
    permission = true;
    watcher.tick();
    EXPECT_EQ(granted, 2);
}

TEST_F(InputCapabilityWatcherTest, TheTimerPollsOnTheEventLoop)
{
    watcher.interval = 0.001;
    watcher.start();
    permission = true;
    QElapsedTimer waited;
    waited.start();
    // The ten-second limit turns a timer that never fires into a failure instead of a hang.
    while (granted == 0 && waited.elapsed() < 10'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(granted, 1);
    EXPECT_FALSE(watcher.isPolling());
}

TEST_F(InputCapabilityWatcherTest, WithoutACallbackTheGrantIsOnlyLogged)
{
    watcher.onGranted = nullptr;
    watcher.start();
    permission = true;
    watcher.tick();
    EXPECT_EQ(lines.size(), 1);
}
