/*
 * Drives a frame ticker with a manual clock, so frames come only when the test advances the time,
 * and checks both ways a run ends: the callback returning false, and stop().
 */
#include "Vorlune/widgets/FrameTicker.h"
#include "platform/fake/ManualClock.h"

#include <gtest/gtest.h>

using namespace vorlune;
using namespace vorlune::app;

TEST(FrameTickerTest, FramesFollowTheClockUntilNoMoreAreWanted)
{
    auto clock = std::make_shared<fake::ManualClock>();
    QList<double> times;
    int wanted = 5;
    FrameTicker ticker(clock, [&] {
        times << clock->now();
        // From 5 the counter gives true at 4, 3, 2 and 1 and false at 0, so the fifth frame is the
        // last.
        return --wanted > 0;
    });
    EXPECT_FALSE(ticker.running());
    ticker.start();
    // A second start must not add a second series of frames; the spacing checked below would show
    // it.
    ticker.start();
    EXPECT_TRUE(ticker.running());
    EXPECT_TRUE(times.isEmpty());
    clock->advance(1.0);
    ASSERT_EQ(times.size(), 5);
    EXPECT_NEAR(times[1] - times[0], FrameTicker::interval, 1e-9);
    EXPECT_FALSE(ticker.running());

    wanted = 100;
    ticker.start();
    clock->advance(0.06);
    // The 0.06 seconds bring three more frames: 5 + 3 = 8.
    EXPECT_EQ(times.size(), 8);
    ticker.stop();
    clock->advance(1.0);
    EXPECT_EQ(times.size(), 8);
    EXPECT_FALSE(ticker.running());
}
