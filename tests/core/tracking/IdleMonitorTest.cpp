#include "core/tracking/IdleMonitor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cmath>
#include <gtest/gtest.h>

using namespace vorlune;

namespace {

class IdleMonitorTest : public testing::Test {
protected:
    IdleMonitor monitor{300, [this] { return seconds; }};
    double seconds = 0;
    std::vector<bool> reports;

    void SetUp() override
    {
        monitor.onChange = [this](bool idle) { reports.push_back(idle); };
    }
};

} // namespace

TEST_F(IdleMonitorTest, StartReportsIdleBeforeReturningWhenTheThresholdIsReached)
{
    seconds = 300; // exactly the threshold counts as idle
    monitor.start(5);
    EXPECT_TRUE(monitor.isIdle());
    EXPECT_EQ(reports, std::vector<bool>{true});
    EXPECT_TRUE(monitor.isPolling());
}

TEST_F(IdleMonitorTest, ReadingsBelowTheThresholdNeverReport)
{
    for (const double reading : {0.0, 12.5, 299.999, std::nan("")}) {
        seconds = reading;
        monitor.tick();
    }
    EXPECT_FALSE(monitor.isIdle());
    EXPECT_TRUE(reports.empty());
}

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

TEST_F(IdleMonitorTest, TimerPollsAndMayBeStoppedFromTheCallback)
{
    monitor.onChange = [this](bool idle) {
        reports.push_back(idle);
        monitor.stop();
    };
    monitor.start(0.001);
    seconds = 400;
    QElapsedTimer waited;
    waited.start();
    while (reports.empty() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    EXPECT_EQ(reports, std::vector<bool>{true});
    EXPECT_FALSE(monitor.isPolling());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
