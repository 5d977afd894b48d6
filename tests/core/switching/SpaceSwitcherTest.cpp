/*
 * Checks how a request for a desktop travels through the switcher: the key is resolved in a
 * snapshot, a blocking reason is looked for, the engines are tried in order, and the landing
 * enters the history. By default the switcher's own engines run against a recording gesture sink
 * and a fake window host, whose callbacks move the fake desktops; useScriptedEngines swaps in
 * engines that succeed or fail on demand. Snapshots number desktops by display and position, so
 * Main-0 has id 101, Main-2 has 103 and D2-2 has 203.
 */
#include "core/switching/SpaceSwitcher.h"
#include "platform/fake/FakeHelperWindowHost.h"
#include "platform/fake/RecordingGestureSink.h"
#include "platform/fake/ScriptedSpaceProvider.h"
#include "SwitchTestSupport.h"

#include <gtest/gtest.h>

namespace vorlune {
namespace {

using fake::makeSnapshot;

// An engine that answers from a script and lands the provider when it succeeds.
class ScriptedEngine final : public SpaceSwitching {
public:
    ScriptedEngine(EngineKind kind, std::shared_ptr<fake::ScriptedSpaceProvider> provider)
        : m_kind(kind), m_provider(std::move(provider)) {}

    EngineKind kind() const override { return m_kind; }
    void switchTo(const Space &space, const DisplayId &display, const SpaceSnapshot &, SwitchCompletion done,
                  CancelToken) override
    {
        ++calls;
        SwitchOutcome outcome = failure ? SwitchOutcome(std::unexpected(*failure))
                                        : SwitchOutcome(SwitchResult{true, m_kind, 1, 0.01});
        // The desktop changes before the completion is handed over, so whoever checks the provider
        // on completion finds the target current.
        if (outcome)
            m_provider->show(display.uuid, space.id);
        // Goes through the runtime's main-thread executor and captures the outcome by value, so
        // delivery does not depend on this stack frame.
        SwitchRuntime::mainThread()([done = std::move(done), outcome] { done(outcome); });
    }

    // Stays set until a test changes it, so it applies to later calls as well.
    std::optional<SwitchFailure> failure;
    int calls = 0;

private:
    EngineKind m_kind;
    std::shared_ptr<fake::ScriptedSpaceProvider> m_provider;
};

class SpaceSwitcherTest : public testing::Test {
protected:
    SpaceSwitcherTest()
    {
        // The swipes and helper windows of the fakes move the fake desktop as the window manager would.
        sink->setOnStepEnded([this](const SwipeEvent &fields) { provider->step("Main", fields.velocityX > 0 ? 1 : -1); });
        host->onActivateWindow = [this](qint64 window) {
            // Activating a helper window shows the first space it is assigned to; a window without
            // spaces changes nothing.
            for (const auto &[id, spaces] : host->spacesOf) {
                if (qint64(id) == window && !spaces.isEmpty())
                    provider->show("Main", SpaceId{spaces.front()});
            }
        };
    }

    // The result is an optional around the switch's own outcome, so tests dereference it once
    // before asking for success.
    std::optional<SwitchOutcome> toKey(const QString &key)
    {
        return test::awaitSwitch([&](SwitchCompletion done) { switcher.switchToDesktopKey(key, std::move(done)); });
    }
    std::optional<SwitchOutcome> back()
    {
        return test::awaitSwitch([&](SwitchCompletion done) { switcher.switchBack(std::nullopt, std::move(done)); });
    }
    void useScriptedEngines()
    {
        // List order is the order of trying: swipe first, helper window as the fallback.
        switcher.engineOverride = QList<std::shared_ptr<SpaceSwitching>>{swipe, helper};
    }

    // Members are built in declaration order: the switcher takes the provider, sink, host and
    // clock, so these come first.
    std::shared_ptr<fake::ManualClock> clock = std::make_shared<fake::ManualClock>();
    std::shared_ptr<fake::ScriptedSpaceProvider> provider =
        std::make_shared<fake::ScriptedSpaceProvider>(makeSnapshot({"Main"}, 4));
    std::shared_ptr<fake::RecordingGestureSink> sink = std::make_shared<fake::RecordingGestureSink>();
    std::shared_ptr<fake::FakeHelperWindowHost> host = std::make_shared<fake::FakeHelperWindowHost>();
    SpaceSwitcher switcher{provider, false, SwipeConfig{}, sink, host, test::manualRuntime(clock)};
    std::shared_ptr<ScriptedEngine> swipe = std::make_shared<ScriptedEngine>(EngineKind::swipe, provider);
    std::shared_ptr<ScriptedEngine> helper = std::make_shared<ScriptedEngine>(EngineKind::helperWindow, provider);
};

TEST_F(SpaceSwitcherTest, HelperWindowAloneWhenInstantSwitchingIsOff)
{
    const auto outcome = toKey("Main-2");
    ASSERT_TRUE(*outcome) << outcome->error().description().toStdString();
    EXPECT_EQ((*outcome)->engine, EngineKind::helperWindow);
    EXPECT_TRUE(sink->events().isEmpty());
    EXPECT_EQ(switcher.history.keys("Main"), QStringList({"Main-2"}));
    EXPECT_EQ(provider->current().displays[0].currentId, SpaceId{103});
}

TEST_F(SpaceSwitcherTest, KnownSnapshotSparesTheReadUnlessItShowsTheTargetAlready)
{
    useScriptedEngines();
    switcher.knownSnapshot = [this] { return std::optional(provider->current()); };
    const int reads = provider->snapshotReads();
    ASSERT_TRUE(*toKey("Main-2"));
    EXPECT_EQ(provider->snapshotReads(), reads);

    // Known from before the window manager left the first desktop.
    switcher.knownSnapshot = [] { return std::optional(makeSnapshot({"Main"}, 4, 0)); };
    const auto outcome = toKey("Main-0");
    ASSERT_TRUE(*outcome) << outcome->error().description().toStdString();
    EXPECT_EQ(provider->snapshotReads(), reads + 1);
    EXPECT_EQ(provider->current().displays[0].currentId, SpaceId{101});
}

TEST_F(SpaceSwitcherTest, InstantSwitchingTriesTheSwipeFirst)
{
    switcher.settings.instantSwitching = true;
    const auto outcome = toKey("Main-3");
    ASSERT_TRUE(*outcome);
    EXPECT_EQ((*outcome)->engine, EngineKind::swipe);
    // Main-0 to Main-3 is three desktops away, and nine events come to three per desktop.
    EXPECT_EQ(sink->events().size(), 9);
    EXPECT_TRUE(host->log.filter("activate").isEmpty());
}

TEST_F(SpaceSwitcherTest, SwipeFailureFallsBackToTheHelperWindow)
{
    useScriptedEngines();
    swipe->failure = SwitchError::notLanded(3);
    const auto outcome = toKey("Main-1");
    ASSERT_TRUE(*outcome);
    EXPECT_EQ((*outcome)->engine, EngineKind::helperWindow);
    EXPECT_EQ(switcher.history.last("Main"), "Main-1");
}

TEST_F(SpaceSwitcherTest, AlreadyThereAndMissingTargetStopTheEngineList)
{
    useScriptedEngines();
    // Both failures concern the target and not the engine, so the helper is not asked and nothing
    // enters the history.
    for (SwitchError::Kind kind : {SwitchError::Kind::alreadyThere, SwitchError::Kind::targetNotInSnapshot}) {
        swipe->failure = SwitchError(kind);
        EXPECT_EQ(toKey("Main-1")->error(), kind);
    }
    EXPECT_EQ(helper->calls, 0);
    EXPECT_TRUE(switcher.history.perDisplay.isEmpty());
}

TEST_F(SpaceSwitcherTest, TheLastEnginesErrorIsReported)
{
    useScriptedEngines();
    swipe->failure = SwitchError::Kind::accessibilityDenied;
    helper->failure = SwitchError::notLanded(1);
    EXPECT_EQ(toKey("Main-1")->error(), SwitchError::notLanded(1));
    // Even a cancelled swipe is followed by the helper here, whose failure is then the one
    // reported.
    swipe->failure = SwitchFailure::cancelled();
    helper->failure = SwitchError::Kind::engineUnavailable;
    EXPECT_EQ(toKey("Main-1")->error(), SwitchError::Kind::engineUnavailable);
    EXPECT_EQ(swipe->calls, 2);
    EXPECT_EQ(helper->calls, 2);
}

TEST_F(SpaceSwitcherTest, EmptyOverrideMeansNoEngine)
{
    // An empty list still counts as an override, unlike an unset one, and does not bring back the
    // default engines.
    switcher.engineOverride = QList<std::shared_ptr<SpaceSwitching>>{};
    EXPECT_EQ(toKey("Main-1")->error(), SwitchError::Kind::engineUnavailable);
}

TEST_F(SpaceSwitcherTest, BlockedSessionStopsBeforeAnyEngineButAfterResolving)
{
    useScriptedEngines();
    switcher.blockingReason = [] { return SwitchError(SwitchError::Kind::screenLocked); };
    EXPECT_EQ(toKey("Main-1")->error(), SwitchError::Kind::screenLocked);
    // The key was resolved with one read before the block was reported; for the same reason an
    // unknown key yields targetNotInSnapshot even while blocked.
    EXPECT_EQ(provider->snapshotReads(), 1);
    EXPECT_EQ(toKey("gone")->error(), SwitchError::Kind::targetNotInSnapshot);
    EXPECT_EQ(swipe->calls + helper->calls, 0);
}

TEST_F(SpaceSwitcherTest, ProviderErrorsReachTheCaller)
{
    provider->setFailing(true);
    EXPECT_EQ(toKey("Main-1")->error(), SwitchFailure(SpaceKitError::enumerationFailed()));
}

TEST_F(SpaceSwitcherTest, DesktopsWithoutKeyLandAsUnkeyedButNotThroughTheCarriedWindowSwitch)
{
    useScriptedEngines();
    SpaceSnapshot snapshot = makeSnapshot({"Main"}, 3);
    // Without a uuid the desktop is addressed by its id, here 103, behind the prefix "unkeyed:".
    snapshot.displays[0].spaces[2].uuid.clear();
    provider->setSnapshot(snapshot);
    ASSERT_TRUE(*toKey("unkeyed:103"));
    EXPECT_EQ(switcher.history.keys("Main"), QStringList({"unkeyed:103"}));

    provider->show("Main", SpaceId{101});
    // Starts from an empty history, so the later check shows that this route records nothing for
    // an unkeyed desktop.
    switcher.history = SwitchHistory(10);
    const int swipesBefore = swipe->calls;
    bool whenLandedRan = false;
    const auto outcome = test::awaitSwitch([&](SwitchCompletion done) {
        switcher.switchWithHelperWindow("unkeyed:103", [&] { whenLandedRan = true; }, std::move(done));
    });
    ASSERT_TRUE(*outcome);
    EXPECT_TRUE(whenLandedRan);
    EXPECT_TRUE(switcher.history.keys("Main").isEmpty());
    EXPECT_EQ(swipe->calls, swipesBefore) << "the carried-window switch ignores the engine override";
}

TEST_F(SpaceSwitcherTest, JumpBackAlternatesBetweenTheLastTwoDesktops)
{
    // Jumping back needs a previous entry, so the starting desktop Main-0 is recorded before
    // leaving it.
    switcher.recordHistory(provider->current());
    ASSERT_TRUE(*toKey("Main-2"));
    // Each jump is itself recorded, which makes the desktop just left the previous entry for the
    // next jump.
    for (const char *expected : {"Main-0", "Main-2", "Main-0"}) {
        const auto outcome = back();
        ASSERT_TRUE(*outcome) << expected;
        EXPECT_EQ(switcher.history.last("Main"), expected);
    }
    EXPECT_EQ(switcher.history.keys("Main"), QStringList({"Main-0", "Main-2", "Main-0", "Main-2", "Main-0"}));
}

TEST_F(SpaceSwitcherTest, JumpBackNeedsAPreviousDesktopThatStillExists)
{
    EXPECT_EQ(back()->error(), SwitchError::Kind::targetNotInSnapshot);
    switcher.history.push("Main-3", "Main");
    switcher.history.push("Main-0", "Main");
    // Three desktops are Main-0 to Main-2, so the previous entry, Main-3, no longer exists.
    provider->setSnapshot(makeSnapshot({"Main"}, 3));
    EXPECT_EQ(back()->error(), SwitchError::Kind::targetNotInSnapshot);
    provider->setSnapshot(SpaceSnapshot{});
    provider->setCursorDisplay(std::nullopt);
    EXPECT_EQ(back()->error(), SwitchError::Kind::targetNotInSnapshot);
}

TEST_F(SpaceSwitcherTest, JumpBackUsesTheDisplayUnderThePointer)
{
    provider->setSnapshot(makeSnapshot({"D1", "D2"}, 3));
    provider->setCursorDisplay(DisplayId{"D2"});
    useScriptedEngines();
    // The first push is the desktop to return to, D2-2 with id 203; the second is the one in view.
    switcher.history.push("D2-2", "D2");
    switcher.history.push("D2-0", "D2");
    ASSERT_TRUE(*back());
    EXPECT_EQ(provider->current().displays[1].currentId, SpaceId{203});
}

TEST_F(SpaceSwitcherTest, RecordingTheSameSnapshotTwiceChangesTheHistoryOnce)
{
    provider->setSnapshot(makeSnapshot({"D1", "D2"}, 3, 1));
    switcher.recordHistory(provider->current());
    // A key equal to the display's newest entry is not added again.
    switcher.recordHistory(provider->current());
    EXPECT_EQ(switcher.history.keys("D1"), QStringList({"D1-1"}));
    EXPECT_EQ(switcher.history.keys("D2"), QStringList({"D2-1"}));
}

TEST_F(SpaceSwitcherTest, ObserveWarmsUnlessInstantSwitchingWithoutKeepingWarm)
{
    switcher.settings.instantSwitching = true;
    // The history is updated even when no helper windows are made.
    switcher.observe(provider->current());
    EXPECT_EQ(switcher.helperWindow().helperWindowCount(), 0);
    EXPECT_EQ(switcher.history.last("Main"), "Main-0");
    switcher.keepHelperWindowsWarm = true;
    switcher.observe(provider->current());
    EXPECT_EQ(switcher.helperWindow().helperWindowCount(), 4);
    provider->setSnapshot(makeSnapshot({"Main"}, 2));
    // Warming follows the snapshot with one window per desktop, so going from four desktops to two
    // leaves two windows.
    switcher.observe(provider->current());
    EXPECT_EQ(switcher.helperWindow().helperWindowCount(), 2);
}

} // namespace
} // namespace vorlune
