/*
 * Checks the swipe engine with a scripted provider, a recording sink and a manual clock, so that
 * posted events, pointer moves, pauses and results can be compared exactly. Most tests prepare the
 * fixture and then call run, which builds an engine from the fixture's present members and
 * switches synchronously. The sink's step callback plays the window manager by moving the
 * provider's display, and the verifier then reads that display back. Where no such callback is set
 * the swipe has no effect, which is how the retry tests are driven.
 */
#include "core/switching/SwipeEngine.h"
#include "platform/fake/RecordingGestureSink.h"
#include "platform/fake/ScriptedSpaceProvider.h"
#include "SwitchTestSupport.h"

#include <QThread>
#include <gtest/gtest.h>

namespace vorlune {
namespace {

using fake::makeSnapshot;

// Both displays start at index 1 of four desktops. On D1 the ids run from 101 to 104, so it starts
// on 102; the last desktop of D2 is 204.
class SwipeEngineTest : public testing::Test {
protected:
    // Each completed step moves the display one desktop, as the window manager would.
    void followSteps(const QString &display, bool positiveIsHigher = true)
    {
        // The callback is tied to the present sink, so a test that replaces sink has to call
        // followSteps again. The provider is consulted when a step ends, so a snapshot set later
        // is still the one moved.
        sink->setOnStepEnded([this, display, positiveIsHigher](const SwipeEvent &fields) {
            const bool positive = fields.velocityX > 0;
            // The display moves up when the sign agrees with the convention. With positiveIsHigher
            // false, a velocity of 2000 moves it one desktop down.
            provider->step(display, positive == positiveIsHigher ? 1 : -1);
        });
    }

    SwitchOutcome run(SpaceId target, const QString &display, const SwipeConfig &config = {})
    {
        const SpaceSnapshot snapshot = provider->current();
        const auto found = snapshot.spaceWithId(target);
        Space space = found ? found->space : Space{target, {}, SpaceKind::user, 99, {}, {}};
        SwipeEngine engine(provider, config, sink, runtime);
        return engine.switchNow(space, DisplayId{display}, snapshot);
    }

    std::shared_ptr<fake::ManualClock> clock = std::make_shared<fake::ManualClock>();
    // Built from clock, so clock must stay declared above it: members are initialised in
    // declaration order.
    SwitchRuntime runtime = test::manualRuntime(clock);
    std::shared_ptr<fake::ScriptedSpaceProvider> provider =
        std::make_shared<fake::ScriptedSpaceProvider>(makeSnapshot({"D1", "D2"}, 4, 1));
    std::shared_ptr<fake::RecordingGestureSink> sink = std::make_shared<fake::RecordingGestureSink>();
};

TEST_F(SwipeEngineTest, TwoDesktopsHigherPostTwoPositiveSteps)
{
    followSteps("D1");
    const auto outcome = run(SpaceId{104}, "D1");
    ASSERT_TRUE(outcome) << outcome.error().description().toStdString();
    EXPECT_EQ(outcome->engine, EngineKind::swipe);
    EXPECT_EQ(outcome->attempts, 1);
    const auto events = sink->events();
    ASSERT_EQ(events.size(), 6);
    const qint64 phases[] = {1, 2, 4, 1, 2, 4};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i].eventType, 30);
        EXPECT_EQ(events[i].gestureType, 23);
        EXPECT_EQ(events[i].motion, 1);
        EXPECT_EQ(events[i].phase, phases[i]);
        // Velocity grows with distance: 2000 for one step, 4000 for the two steps from 102 to 104,
        // 6000 for three. Each step is three events.
        EXPECT_EQ(events[i].velocityX, 4000);
        EXPECT_EQ(events[i].velocityY, 4000);
        EXPECT_GT(events[i].progress, 0);
    }
    EXPECT_EQ(provider->current().displays[0].currentId, SpaceId{104});
    // The steps go out together, before the landing is checked.
    EXPECT_EQ(sink->flushes(), QList<qsizetype>{6});
}

TEST_F(SwipeEngineTest, DirectionFollowsTheSignConvention)
{
    const struct {
        bool positiveIsHigher;
        // Both cases go one desktop down, from 102 to 101. Only the convention differs, so the
        // velocity changes sign and the progress has to follow it.
        double velocity;
    } cases[] = {{true, -2000}, {false, 2000}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.positiveIsHigher);
        provider->setSnapshot(makeSnapshot({"D1"}, 4, 1));
        sink = std::make_shared<fake::RecordingGestureSink>();
        followSteps("D1", c.positiveIsHigher);
        SwipeConfig config;
        config.positiveIsHigherIndex = c.positiveIsHigher;
        ASSERT_TRUE(run(SpaceId{101}, "D1", config));
        const auto events = sink->events();
        ASSERT_EQ(events.size(), 3);
        EXPECT_EQ(events[0].velocityX, c.velocity);
        EXPECT_EQ(events[0].progress > 0, c.velocity > 0);
    }
}

TEST_F(SwipeEngineTest, RefusalsComeBeforeAnyEventOrPointerMove)
{
    EXPECT_EQ(run(SpaceId{102}, "D1").error(), SwitchError::Kind::alreadyThere);
    EXPECT_EQ(run(SpaceId{999}, "D1").error(), SwitchError::Kind::targetNotInSnapshot);
    EXPECT_EQ(run(SpaceId{101}, "D9").error(), SwitchError::Kind::targetNotInSnapshot);
    // The pointer is on D2 and the centre of D1 is known, so a pointer move would be possible
    // here. The empty warps list below shows that the input check comes first.
    sink->setCanSynthesizeInput(false);
    provider->setCursorDisplay(DisplayId{"D2"});
    sink->setDisplayCentre("D1", {100, 100});
    EXPECT_EQ(run(SpaceId{101}, "D1").error(), SwitchError::Kind::accessibilityDenied);
    EXPECT_TRUE(sink->events().isEmpty());
    EXPECT_TRUE(sink->warps().isEmpty());
}

TEST_F(SwipeEngineTest, SharedMainNeitherWaitsForAnimationNorMovesThePointer)
{
    provider->setSnapshot(makeSnapshot({"Main"}, 3));
    provider->setCursorDisplay(DisplayId{"elsewhere"});
    sink->setDisplayCentre("Main", {5, 5});
    int animationQuestions = 0;
    runtime.isDisplayAnimating = [&](const QString &) { return ++animationQuestions, true; };
    followSteps("Main");
    ASSERT_TRUE(run(SpaceId{103}, "Main"));
    EXPECT_EQ(animationQuestions, 0);
    EXPECT_TRUE(sink->warps().isEmpty());
}

TEST_F(SwipeEngineTest, PointerOnAnotherDisplayIsMovedAndPutBack)
{
    provider->setCursorDisplay(DisplayId{"D2"});
    // The centre is filed under d1 while the switch names D1, so the move depends on a lookup that
    // ignores case.
    sink->setDisplayCentre("d1", {640, 400});
    sink->setPointer(QPointF(1900, 300));
    followSteps("D1");
    ASSERT_TRUE(run(SpaceId{103}, "D1"));
    EXPECT_EQ(sink->warps(), QList<QPointF>({QPointF(640, 400), QPointF(1900, 300)}));
    EXPECT_EQ(clock->sleeps().first(), 0.02);

    sink = std::make_shared<fake::RecordingGestureSink>();
    sink->setDisplayCentre("D1", {640, 400});
    // The provider shows 103 after the first run, so this one goes two steps back to 101, with the
    // pointer still reported on D2.
    followSteps("D1");
    SwipeConfig keep;
    keep.restoreCursor = false;
    ASSERT_TRUE(run(SpaceId{101}, "D1", keep));
    EXPECT_EQ(sink->warps(), QList<QPointF>({QPointF(640, 400)}));
}

TEST_F(SwipeEngineTest, PointerAlreadyOnTheTargetDisplayIsNeverTouched)
{
    provider->setCursorDisplay(DisplayId{"d1"});
    sink->setDisplayCentre("D1", {640, 400});
    followSteps("D1");
    ASSERT_TRUE(run(SpaceId{101}, "D1"));
    EXPECT_TRUE(sink->warps().isEmpty());
}

TEST_F(SwipeEngineTest, AnimationIsAwaitedAtMostTheConfiguredTime)
{
    runtime.isDisplayAnimating = [](const QString &) { return true; };
    SwipeConfig config;
    // The animation is polled every 0.05. After three polls 0.15 has passed, still under 0.18; the
    // fourth brings it to 0.20, and the swipe goes out even though the display is still animating.
    config.waitForAnimationUpTo = 0.18;
    const auto outcome = run(SpaceId{103}, "D1", config);
    // The verifier asks nothing while the display animates, so the swipe never lands.
    EXPECT_EQ(outcome.error(), SwitchError::notLanded(3));
    const auto sleeps = clock->sleeps();
    ASSERT_GE(sleeps.size(), 5);
    EXPECT_EQ(sleeps.mid(0, 4), QList<double>({0.05, 0.05, 0.05, 0.05}));
    EXPECT_EQ(sleeps.at(4), 0.12) << "the swipe follows once the deadline has passed";
    EXPECT_EQ(sink->events().size(), 3 * 3);
}

TEST_F(SwipeEngineTest, ALandingSeenOnlyInTheFreshSnapshotCountsAsTheSecondAttempt)
{
    // The window manager ignores the swipe, but the display is found on the target afterwards.
    int reads = 0;
    // Reads 1 to 10 are the polls of the first verification. Read 11 is the snapshot taken before
    // trying again; it already shows 104, so the second attempt succeeds without posting anything.
    provider->setBeforeRead([&](int) {
        if (++reads == 11)
            provider->show("D1", SpaceId{104});
    });
    const auto outcome = run(SpaceId{104}, "D1");
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->attempts, 2);
    EXPECT_EQ(sink->events().size(), 6) << "only the first attempt posted";
}

TEST_F(SwipeEngineTest, ThreeFailedVerificationsGiveUpWithThePointerBack)
{
    provider->setCursorDisplay(DisplayId{"D2"});
    sink->setDisplayCentre("D1", {640, 400});
    sink->setPointer(QPointF(1900, 300));
    const auto outcome = run(SpaceId{103}, "D1");
    EXPECT_EQ(outcome.error(), SwitchError::notLanded(3));
    EXPECT_EQ(sink->events().size(), 3 * 3);
    EXPECT_EQ(sink->warps().back(), QPointF(1900, 300));
}

TEST_F(SwipeEngineTest, VanishedDisplayOrFailedReadEndsTheRetries)
{
    provider->setBeforeRead([this](int read) {
        // Read 11 is the snapshot after the ten polls of the first attempt. Without it a second
        // attempt cannot be planned, so the error reports one attempt and not three.
        if (read == 11)
            provider->setFailing(true);
    });
    EXPECT_EQ(run(SpaceId{103}, "D1").error(), SwitchError::notLanded(1));
}

TEST_F(SwipeEngineTest, NoAttemptsAllowedPostsNothing)
{
    SwipeConfig config;
    config.maxAttempts = 0;
    EXPECT_EQ(run(SpaceId{103}, "D1", config).error(), SwitchError::notLanded(0));
    EXPECT_TRUE(sink->events().isEmpty());
}

TEST_F(SwipeEngineTest, StepDelayPausesBetweenStepsOnly)
{
    followSteps("D2");
    SwipeConfig config;
    config.stepDelay = 0.03;
    provider->setSnapshot(makeSnapshot({"D1", "D2"}, 4, 0));
    ASSERT_TRUE(run(SpaceId{204}, "D2", config));
    // Three steps have two gaps of 0.03 between them. The 0.12 that follows directly is the
    // verifier's first wait, so the last step has no delay of its own.
    EXPECT_EQ(clock->sleeps().mid(0, 3), QList<double>({0.03, 0.03, 0.12}));
    EXPECT_EQ(sink->events().front().velocityX, 6000);
    // Each entry is the number of events recorded by that flush. With a delay every step is
    // flushed separately; without one there is a single flush after the last step.
    EXPECT_EQ(sink->flushes(), (QList<qsizetype>{3, 6, 9}));
}

TEST_F(SwipeEngineTest, CancelledStepPauseRestoresThePointer)
{
    provider->setCursorDisplay(DisplayId{"D2"});
    sink->setDisplayCentre("D1", {640, 400});
    sink->setPointer(QPointF(1900, 300));
    CancelToken cancel;
    // Cancels as the first of three steps ends, so the token is already set when the pause before
    // the second step begins.
    sink->setOnStepEnded([&](const SwipeEvent &) { cancel.cancel(); });
    SwipeConfig config;
    config.stepDelay = 0.03;
    provider->setSnapshot(makeSnapshot({"D1", "D2"}, 4, 0));
    SwipeEngine engine(provider, config, sink, runtime);
    const auto snapshot = provider->current();
    const auto outcome = engine.switchNow(snapshot.displays[0].spaces[3], DisplayId{"D1"}, snapshot, cancel);
    ASSERT_FALSE(outcome);
    EXPECT_TRUE(outcome.error().isCancelled());
    EXPECT_EQ(sink->warps().back(), QPointF(1900, 300));
}

TEST_F(SwipeEngineTest, AsyncSwitchUsesTheConfigurationOfItsStart)
{
    followSteps("D1");
    auto engine = std::make_shared<SwipeEngine>(provider, SwipeConfig{}, sink, runtime);
    // Changes the velocity to 1 after switchTo was called but before its task runs. The hook holds
    // engine by reference, so it reaches the one built below, which is the first to be given this
    // runtime.
    runtime.runInBackground = [&](SwitchRuntime::Task task) {
        SwipeConfig changed = engine->config();
        changed.velocity = 1;
        engine->setConfig(changed);
        task();
    };
    engine = std::make_shared<SwipeEngine>(provider, SwipeConfig{}, sink, runtime);
    const auto snapshot = provider->current();
    const auto outcome = test::awaitSwitch([&](SwitchCompletion done) {
        engine->switchTo(snapshot.displays[0].spaces[2], DisplayId{"D1"}, snapshot, std::move(done));
    });
    ASSERT_TRUE(outcome && *outcome);
    EXPECT_EQ(sink->events().front().velocityX, 2000);
    EXPECT_EQ(engine->config().velocity, 1);
}

TEST(SwipeEngineHelpersTest, DistanceNeedsBothSpacesOnTheDisplay)
{
    const SpaceSnapshot snapshot = makeSnapshot({"D1"}, 5, 3);
    const DisplaySpaces &display = snapshot.displays[0];
    // The current index is 3, so index 0 is three steps lower and index 4 is one step higher.
    EXPECT_EQ(SwipeEngine::distance(display, display.spaces[0]), (SwipeEngine::Distance{3, false}));
    EXPECT_EQ(SwipeEngine::distance(display, display.spaces[4]), (SwipeEngine::Distance{1, true}));
    EXPECT_EQ(SwipeEngine::distance(display, Space{SpaceId{9}, {}, SpaceKind::user, 0, {}, {}}), std::nullopt);
}

} // namespace
} // namespace vorlune

namespace vorlune {
namespace {

TEST(SwipeEngineThreadTest, SwitchOnTheThreadPoolCompletesOnTheMainThread)
{
    auto provider = std::make_shared<fake::ScriptedSpaceProvider>(fake::makeSnapshot({"D1"}, 4));
    auto sink = std::make_shared<fake::RecordingGestureSink>();
    sink->setOnStepEnded([provider](const SwipeEvent &) { provider->step("D1", 1); });
    SwitchRuntime runtime = test::manualRuntime(std::make_shared<fake::ManualClock>());
    // Replaces the inline executor from manualRuntime, so the switch really leaves the main thread
    // and its completion has to come back.
    runtime.runInBackground = SwitchRuntime::threadPool();
    SwipeEngine engine(provider, SwipeConfig{}, sink, runtime);
    const SpaceSnapshot snapshot = provider->current();
    QThread *completedOn = nullptr;
    const auto outcome = test::awaitSwitch([&](SwitchCompletion done) {
        engine.switchTo(snapshot.displays[0].spaces[3], DisplayId{"D1"}, snapshot, [&, done](SwitchOutcome result) {
            completedOn = QThread::currentThread();
            done(std::move(result));
        });
    });
    ASSERT_TRUE(outcome && *outcome);
    EXPECT_EQ(completedOn, QCoreApplication::instance()->thread());
    EXPECT_EQ(provider->current().displays[0].currentId, SpaceId{104});
}

} // namespace
} // namespace vorlune
