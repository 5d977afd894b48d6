/*
 * Runs the idle source against a live X display, with xdotool supplying the input, and checks its
 * two ways of reporting: seconds read on demand and alarms at a threshold. The first test feeds
 * the seconds into an IdleMonitor, the second runs Qt's event loop while it waits for crossings.
 * Both skip when DISPLAY is empty; the test of a display that cannot be opened needs no desktop.
 */
#include "platform/x11/ScreenSaverIdleSource.h"

#include "core/tracking/IdleMonitor.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

using namespace vorlune;

namespace {

void moveThePointer()
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), {QStringLiteral("mousemove_relative"), QStringLiteral("--"),
                                           QStringLiteral("1"), QStringLiteral("1")});
    // A failed ASSERT leaves only this helper; the calling test runs on, already marked as failed.
    ASSERT_TRUE(tool.waitForFinished(30'000));
    ASSERT_EQ(tool.exitCode(), 0);
}

} // namespace

TEST(ScreenSaverIdleSourceTest, InputResetsTheSecondsSinceInput)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs the test desktop";
    auto source = x11::ScreenSaverIdleSource::open();
    ASSERT_TRUE(source);
    moveThePointer();
    // Sleeps 0.2 s longer than the 1.0 s checked below and used as the monitor's threshold.
    QThread::msleep(1200);
    const double before = source->secondsSinceInput();
    EXPECT_GE(before, 1.0);

    IdleMonitor monitor(1.0, [&] { return source->secondsSinceInput(); });
    monitor.tick();
    EXPECT_TRUE(monitor.isIdle());
    moveThePointer();
    EXPECT_LT(source->secondsSinceInput(), before);
    monitor.tick();
    EXPECT_FALSE(monitor.isIdle());
}

TEST(ScreenSaverIdleSourceTest, AlarmsTellWhenIdlenessStartsAndWhenInputEndsIt)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs the test desktop";
    auto source = x11::ScreenSaverIdleSource::open();
    ASSERT_TRUE(source);
    std::vector<bool> crossings;
    const auto waitForCrossings = [&](size_t count) {
        const QDeadlineTimer deadline(20'000);
        while (crossings.size() < count && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        return crossings.size() >= count;
    };
    // The move starts a fresh second without input, so the first crossing is into idleness and the
    // second out of it.
    moveThePointer();
    ASSERT_TRUE(source->watchThreshold(1.0, [&](bool idle) { crossings.push_back(idle); }));
    ASSERT_TRUE(waitForCrossings(1)) << "no alarm when the second without input was over";
    EXPECT_GE(source->secondsSinceInput(), 1.0);
    moveThePointer();
    ASSERT_TRUE(waitForCrossings(2)) << "no alarm when input came back";
    EXPECT_EQ(crossings, (std::vector<bool>{true, false}));

    EXPECT_TRUE(source->watchThreshold(std::nullopt, {}));
    // Longer than the 1 s threshold, so an alarm still armed would be due before the events are
    // processed and the count is checked.
    QThread::msleep(1500);
    QCoreApplication::processEvents();
    EXPECT_EQ(crossings.size(), 2u) << "a disarmed source still called";
}

TEST(ScreenSaverIdleSourceTest, DisplayThatCannotBeOpenedGivesNoSource)
{
    EXPECT_FALSE(x11::ScreenSaverIdleSource::open(":987"));
}
