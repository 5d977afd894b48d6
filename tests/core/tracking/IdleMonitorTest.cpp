/*
 * Drives the idle monitor with a reading of seconds since the last input that each test sets by
 * hand. Most tests call tick() or start() directly, so a state change shows without waiting; one
 * lets the real timer run. The later tests add a source of alarms, which replaces the timer when
 * it accepts the threshold and leaves the monitor polling when it refuses. What the monitor
 * reports is collected in order and compared as a whole, so repeated reports are caught too.
 */
#include "core/tracking/IdleMonitor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cmath>
#include <optional>
#include <gtest/gtest.h>

using namespace vorlune;

namespace {

class IdleMonitorTest : public testing::Test {
protected:
    // The lambda reads the member afresh each time, so a test changes the next reading just by
    // assigning seconds.
    IdleMonitor monitor{300, [this] { return seconds; }};
    double seconds = 0;
    std::vector<bool> reports;

    void SetUp() override
    {
        monitor.onChange = [this](bool idle) { reports.push_back(idle); };
    }
};

} // namespace

// start() evaluates at once: no events are processed here, yet the report is already in.
TEST_F(IdleMonitorTest, StartReportsIdleBeforeReturningWhenTheThresholdIsReached)
{
    seconds = 300; // exactly the threshold counts as idle
    monitor.start(5);
    EXPECT_TRUE(monitor.isIdle());
    EXPECT_EQ(reports, std::vector<bool>{true});
    EXPECT_TRUE(monitor.isPolling());
}

// A reading that is not a number counts as activity, not as idleness.
TEST_F(IdleMonitorTest, ReadingsBelowTheThresholdNeverReport)
{
    for (const double reading : {0.0, 12.5, 299.999, std::nan("")}) {
        seconds = reading;
        monitor.tick();
    }
    EXPECT_FALSE(monitor.isIdle());
    EXPECT_TRUE(reports.empty());
}

// The second tick and the repeated start both find the state unchanged at idle, so they add no
// report. Only the drop to 1 second does.
TEST_F(IdleMonitorTest, EachChangeIsReportedOnce)
{
    monitor.start(5);
    seconds = 400;
    monitor.tick();
    monitor.tick();
    monitor.start(5);
    seconds = 1;
    monitor.tick();
    EXPECT_EQ(reports, (std::vector<bool>{true, false}));
}

// stop() keeps the last state. The restart compares the reading of 2 seconds with that kept idle
// state and reports the change to active.
TEST_F(IdleMonitorTest, RestartAfterStopReportsOnlyANewState)
{
    seconds = 400;
    monitor.start(5);
    monitor.stop();
    EXPECT_FALSE(monitor.isPolling());
    EXPECT_TRUE(monitor.isIdle());
    seconds = 2;
    monitor.start(5);
    EXPECT_EQ(reports, (std::vector<bool>{true, false}));
}

// Assigning the threshold evaluates nothing by itself: 100 seconds already exceed 60, but the
// state stays active until tick().
TEST_F(IdleMonitorTest, NewThresholdTakesEffectAtTheNextEvaluation)
{
    seconds = 100;
    monitor.start(5);
    monitor.threshold = 60;
    EXPECT_FALSE(monitor.isIdle());
    monitor.tick();
    EXPECT_TRUE(monitor.isIdle());
}

TEST_F(IdleMonitorTest, WithoutCallbackTheStateStillFollowsTheReadings)
{
    monitor.onChange = nullptr;
    seconds = 500;
    monitor.tick();
    EXPECT_TRUE(monitor.isIdle());
}

// The callback stops the very timer that is calling it, which must neither crash nor lead to a
// second report.
TEST_F(IdleMonitorTest, TimerPollsAndMayBeStoppedFromTheCallback)
{
    monitor.onChange = [this](bool idle) {
        reports.push_back(idle);
        monitor.stop();
    };
    // Started while the reading is still 0, so start() itself reports nothing and the report has
    // to come from the timer.
    monitor.start(0.001);
    seconds = 400;
    QElapsedTimer waited;
    waited.start();
    // Ends as soon as a report arrives; the limit of ten seconds keeps a broken timer from hanging
    // the run.
    while (reports.empty() && waited.elapsed() < 10'000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    EXPECT_EQ(reports, std::vector<bool>{true});
    EXPECT_FALSE(monitor.isPolling());
    // Delivers deletions requested with deleteLater(), which processEvents() leaves pending, while
    // the fixture still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

namespace {

// A source with alarms: remembers what it was armed for and crosses on demand.
struct AlarmedSource {
    std::optional<double> armedAt;
    std::function<void(bool)> crossed;
    // Counts the calls that disarm, so a test can tell one from several.
    int disarms = 0;
    bool available = true;

    // Arms with a threshold, disarms without one. Disarming succeeds even when the source is
    // unavailable; arming then returns false before anything is stored, so armedAt stays empty.
    bool watch(std::optional<double> threshold, std::function<void(bool)> callback)
    {
        if (!threshold) {
            armedAt.reset();
            crossed = {};
            ++disarms;
            return true;
        }
        if (!available)
            return false;
        armedAt = threshold;
        crossed = std::move(callback);
        return true;
    }
};

} // namespace

// isPolling() stays true with alarms, so it tells that the monitor is running, not how. A crossing
// told twice is reported once, just as with ticks.
TEST_F(IdleMonitorTest, AlarmsReplaceThePollAndReportEachCrossing)
{
    AlarmedSource source;
    // Set before start(), which is where the monitor chooses between alarms and the timer.
    monitor.watchThreshold = [&](std::optional<double> threshold, std::function<void(bool)> crossed) {
        return source.watch(threshold, std::move(crossed));
    };
    monitor.start(5);
    EXPECT_TRUE(monitor.usesAlarms());
    EXPECT_TRUE(monitor.isPolling());
    EXPECT_EQ(source.armedAt, 300.0);
    source.crossed(true);
    source.crossed(true);
    source.crossed(false);
    EXPECT_EQ(reports, (std::vector<bool>{true, false}));

    monitor.threshold = 60;
    seconds = 90;
    // Unlike a bare assignment, this call arms the source anew and evaluates: 90 seconds are past
    // the new 60.
    monitor.thresholdChanged();
    EXPECT_EQ(source.armedAt, 60.0);
    EXPECT_TRUE(monitor.isIdle()) << "a lower threshold already passed is told at once";

    monitor.stop();
    EXPECT_FALSE(monitor.isPolling());
    EXPECT_FALSE(source.armedAt.has_value());
}

// A refusal from the source makes start() fall back to the timer, and a changed threshold does not
// arm it later.
TEST_F(IdleMonitorTest, SourceWithoutAlarmsIsPolled)
{
    AlarmedSource source;
    source.available = false;
    monitor.watchThreshold = [&](std::optional<double> threshold, std::function<void(bool)> crossed) {
        return source.watch(threshold, std::move(crossed));
    };
    monitor.start(5);
    EXPECT_FALSE(monitor.usesAlarms());
    EXPECT_TRUE(monitor.isPolling());
    monitor.thresholdChanged();
    EXPECT_FALSE(source.armedAt.has_value());
}

// The armed callback belongs to the monitor, so its destructor has to disarm. The source is
// declared outside the block to outlive the monitor and be inspected afterwards.
TEST_F(IdleMonitorTest, MonitorThatEndsDisarmsItsAlarms)
{
    AlarmedSource source;
    {
        IdleMonitor watching(300, [] { return 0.0; });
        watching.watchThreshold = [&](std::optional<double> threshold, std::function<void(bool)> crossed) {
            return source.watch(threshold, std::move(crossed));
        };
        watching.start(5);
        EXPECT_TRUE(source.armedAt.has_value());
    }
    EXPECT_FALSE(source.armedAt.has_value());
    EXPECT_EQ(source.disarms, 1);
}

// Thresholds are held between shortestThreshold and longestThreshold both for arming and for
// judging idleness. Negative values and zero become the shortest: with -5, half a second is active
// and one second is idle. Not a number becomes the longest, so a million seconds still count as
// active.
TEST_F(IdleMonitorTest, AThresholdPastAnySenseIsWatchedWithinWhatATimerCanWait)
{
    AlarmedSource source;
    monitor.watchThreshold = [&](std::optional<double> threshold, std::function<void(bool)> crossed) {
        return source.watch(threshold, std::move(crossed));
    };
    const struct {
        double threshold;
        double armedAt;
        double secondsSinceInput;
        bool idle;
    } cases[] = {
        {300, 300, 299, false},
        {-5, IdleMonitor::shortestThreshold, 0.5, false},   // a pause between two keys is no idleness
        {-5, IdleMonitor::shortestThreshold, 1, true},
        {0, IdleMonitor::shortestThreshold, 0, false},
        {1e308, IdleMonitor::longestThreshold, 1e9, true},
        {-1e308, IdleMonitor::shortestThreshold, 2, true},
        {std::nan(""), IdleMonitor::longestThreshold, 1e6, false},
    };
    monitor.start(5);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.threshold);
        // Threshold and reading are both set before the call that evaluates them. The one monitor
        // serves all cases, so its state must also return from idle to active.
        monitor.threshold = c.threshold;
        seconds = c.secondsSinceInput;
        monitor.thresholdChanged();
        EXPECT_EQ(source.armedAt, c.armedAt);
        EXPECT_EQ(monitor.isIdle(), c.idle);
    }
    monitor.stop();
    // A poll compares with the same threshold.
    IdleMonitor polled(-5, [this] { return seconds; });
    seconds = 0.5;
    polled.tick();
    EXPECT_FALSE(polled.isIdle());
}
