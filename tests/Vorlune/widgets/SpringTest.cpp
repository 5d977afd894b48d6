/*
 * Checks the motion of a `Spring`, which is given the time with each call, so the tests choose
 * their own instants and never wait. `jump` places the point at rest, `retarget` starts a motion
 * from the place and speed at the given time, and `value`, `velocity` and `settled` can then be
 * read for chosen times.
 */
#include "Vorlune/widgets/Spring.h"

#include <gtest/gtest.h>
#include <cmath>

using namespace vorlune::app;

namespace {

double distance(QPointF a, QPointF b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

} // namespace

TEST(SpringTest, APointSetsOffFromWhereItWasAndComesToRestAtItsTargetWithinHalfASecond)
{
    Spring spring;
    spring.jump(QPointF(0, 0));
    spring.retarget(QPointF(400, -200), 10.0);
    EXPECT_EQ(spring.value(10.0), QPointF(0, 0));
    EXPECT_FALSE(spring.settled(10.0));
    double overshoot = 0;
    double previous = distance(spring.value(10.0), spring.target());
    // Over the first 0.2 seconds the point must come nearer at each step of 0.02.
    for (double t = 0.02; t <= 0.2; t += 0.02) {
        const double left = distance(spring.value(10.0 + t), spring.target());
        EXPECT_LT(left, previous) << t;
        previous = left;
    }
    // Finer steps over a whole second, so that a short peak past the target isn't missed. The
    // limit of 4 is one hundredth of the 400 travelled.
    for (double t = 0; t < 1; t += 0.005)
        overshoot = std::max(overshoot, spring.value(10.0 + t).x() - 400);
    // A damping of 0.86 overshoots by well under a hundredth of the way.
    EXPECT_LT(overshoot, 4.0);
    EXPECT_TRUE(spring.settled(10.5));
    EXPECT_LT(distance(spring.value(10.5), spring.target()), 0.5);
}

TEST(SpringTest, ANewTargetMidFlightKeepsThePointsPlaceAndSpeed)
{
    Spring spring;
    spring.jump(QPointF(0, 0));
    spring.retarget(QPointF(300, 0), 0);
    const QPointF place = spring.value(0.05);
    const QPointF speed = spring.velocity(0.05);
    ASSERT_GT(speed.x(), 0);
    // The new target lies the other way, yet the speed to the right must carry over without a
    // break.
    spring.retarget(QPointF(-300, 100), 0.05);
    EXPECT_LT(distance(spring.value(0.05), place), 1e-9);
    EXPECT_LT(distance(spring.velocity(0.05), speed), 1e-6);
    // Time 0.8 is 0.75 seconds after the second target was set.
    EXPECT_TRUE(spring.settled(0.8));
    EXPECT_LT(distance(spring.value(0.8), QPointF(-300, 100)), 0.5);
}

TEST(SpringTest, AJumpIsAtRestAtOnce)
{
    Spring spring(SpringParameters{0.3, 1.0});
    spring.retarget(QPointF(50, 50), 0);
    // Drops the motion just begun towards (50, 50), its speed included.
    spring.jump(QPointF(7, 8));
    EXPECT_TRUE(spring.settled(0));
    EXPECT_EQ(spring.value(0), QPointF(7, 8));
    EXPECT_EQ(spring.velocity(0), QPointF());
    // Critical damping never passes the target.
    spring.retarget(QPointF(107, 8), 0);
    for (double t = 0; t < 1; t += 0.01)
        EXPECT_LE(spring.value(t).x(), 107.0 + 1e-9);
}
