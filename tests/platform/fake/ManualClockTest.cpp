/*
 * Checks a clock that moves only when a test advances it or sleeps on it, running scheduled calls
 * on the way. Calls scheduled without a context live as long as their returned handle, while calls
 * given a QObject depend on that object instead. Monotonic and wall time advance together, but the
 * wall date can be set separately.
 */
#include "platform/fake/ManualClock.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QStringList>
#include <memory>

namespace vorlune::fake {
namespace {

TEST(ManualClockTest, CallsRunInTimeOrderAsTheClockPassesThem)
{
    ManualClock clock;
    QStringList ran;
    auto late = clock.schedule(2.0, [&] { ran << QStringLiteral("late"); });
    auto early = clock.schedule(0.5, [&] { ran << QStringLiteral("early"); });
    auto same = clock.schedule(0.5, [&] { ran << QStringLiteral("same time, asked later"); });

    clock.advance(1.0);
    EXPECT_EQ(ran, (QStringList{QStringLiteral("early"), QStringLiteral("same time, asked later")}));
    // Time is now exactly 2.0, and a call due at that very moment runs.
    clock.advance(1.0);
    EXPECT_EQ(ran.size(), 3);
    EXPECT_EQ(clock.pendingCalls(), 0);
}

TEST(ManualClockTest, CancelledOrDroppedCallsNeverRun)
{
    ManualClock clock;
    int runs = 0;
    auto cancelled = clock.schedule(1.0, [&] { ++runs; });
    cancelled->cancel();
    // The returned handle dies at the end of this statement and takes the call with it, which is
    // why the other tests keep theirs in variables.
    clock.schedule(1.0, [&] { ++runs; }); // dropped at once
    clock.advance(5.0);
    EXPECT_EQ(runs, 0);
}

TEST(ManualClockTest, ACallForAContextRunsOnlyWhileTheContextLivesAndIsCounted)
{
    ManualClock clock;
    QStringList ran;
    QObject kept;
    auto gone = std::make_unique<QObject>();
    clock.schedule(0, &kept, [&] {
        ran << QStringLiteral("posted");
        clock.schedule(0, &kept, [&] { ran << QStringLiteral("posted by the first"); });
    });
    clock.schedule(1.0, gone.get(), [&] { ran << QStringLiteral("gone"); });
    gone.reset();

    // Advancing by 0 still runs calls due now, including one posted by a call that is running,
    // hence 2.
    EXPECT_EQ(clock.advance(0), 2);
    EXPECT_EQ(ran, (QStringList{QStringLiteral("posted"), QStringLiteral("posted by the first")}));
    // The call whose context is gone counts as handled although its body never runs.
    EXPECT_EQ(clock.advance(1.0), 1);
    EXPECT_EQ(ran.size(), 2);
}

TEST(ManualClockTest, ACallSeesTheTimeItWasDueAndMayScheduleAnother)
{
    ManualClock clock;
    const double start = clock.now();
    double seen = 0;
    // Declared outside the lambda so that the second call's handle outlives the first call.
    std::unique_ptr<ScheduledCall> next;
    auto first = clock.schedule(1.0, [&] {
        seen = clock.now();
        next = clock.schedule(1.0, [&] { seen = clock.now(); });
    });
    clock.advance(1.5);
    // The advance goes to 1.5, yet the call sees 1.0, so the one it schedules is due at 2.0 and
    // not 2.5.
    EXPECT_DOUBLE_EQ(seen, start + 1.0);
    clock.advance(1.0);
    EXPECT_DOUBLE_EQ(seen, start + 2.0);
    EXPECT_EQ(clock.wallNow(), ManualClock().wallNow().addMSecs(2500));
}

TEST(ManualClockTest, SleepsMoveTimeAtOnceAndACancelledOneEndsWithoutMoving)
{
    ManualClock clock;
    const double start = clock.now();
    CancelToken token;
    EXPECT_TRUE(clock.sleep(0.25, token));
    EXPECT_DOUBLE_EQ(clock.now(), start + 0.25);
    token.cancel();
    EXPECT_FALSE(clock.sleep(1.0, token));
    EXPECT_DOUBLE_EQ(clock.now(), start + 0.25);
    // The cancelled sleep is recorded too, with the length asked for.
    EXPECT_EQ(clock.sleeps(), (QList<double>{0.25, 1.0}));
}

TEST(ManualClockTest, SettingTheDateLeavesMonotonicTimeAlone)
{
    ManualClock clock;
    const double start = clock.now();
    const QDateTime earlier(QDate(2025, 12, 31), QTime(23, 59), Qt::UTC);
    clock.setWallNow(earlier);
    EXPECT_EQ(clock.wallNow(), earlier);
    EXPECT_DOUBLE_EQ(clock.now(), start);
    clock.advance(60);
    EXPECT_EQ(clock.wallNow(), earlier.addSecs(60));
}

} // namespace
} // namespace vorlune::fake
