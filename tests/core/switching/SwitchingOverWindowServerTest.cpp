// The switching code over the in-memory window manager: its current-desktop query,
// its animations, several displays with desktops of their own, and the session check.
#include "core/spaces/DisplayHelpers.h"
#include "core/spaces/LiveSpaceProvider.h"
#include "core/spaces/EwmhSupport.h"
#include "core/switching/SessionState.h"
#include "core/switching/SpaceSwitcher.h"
#include "core/switching/SwitchSettle.h"
#include "platform/fake/FakeDisplaySource.h"
#include "platform/fake/FakeHelperWindowHost.h"
#include "platform/fake/FakeSessionProbe.h"
#include "platform/fake/FakeWindowServer.h"
#include "platform/fake/RecordingGestureSink.h"
#include "SwitchTestSupport.h"

#include <gtest/gtest.h>

namespace vorlune {
namespace {

using fake::FakeWindowServer;

// Runs the real provider, verifier, engine and switcher over one fake window server. Display B is
// the one switched; display A stays put and shows whether something leaks across displays.
class SwitchingOverWindowServerTest : public testing::Test {
protected:
    SwitchingOverWindowServerTest()
    {
        displays.monitors = {{1, FakeWindowServer::displayA, "Left", QRect(0, 0, 1440, 900)},
                             {2, FakeWindowServer::displayB, "Right", QRect(1440, 0, 1920, 1080)}};
        // Both hooks query the server through api, so the tests see the same current desktop and
        // animation state that a switch changes. The probe is global and would outlive api, which
        // is why the destructor resets it.
        SwitchSettle::setProbe(SwitchSettle::windowServerProbe(api));
        runtime.isDisplayAnimating = SwitchRuntime::windowServerAnimation(api);
        // Each completed swipe step moves display B one desktop, as the window manager would.
        sink->setOnStepEnded([this](const SwipeEvent &fields) {
            const auto *display = server->display(FakeWindowServer::displayB);
            // The step starts from the desktop the server shows at that moment, so three steps of
            // one move three desktops.
            const int index = display->indexOfSpace(display->current) + (fields.velocityX > 0 ? 1 : -1);
            server->setCurrentIndex(FakeWindowServer::displayB, index);
        });
        sink->setDisplayCentre(FakeWindowServer::displayB, QPointF(2400, 540));
    }
    ~SwitchingOverWindowServerTest() override { SwitchSettle::setProbe(SwitchSettle::windowManagerProbe({})); }

    // Takes a fresh snapshot on every call and uses it unchecked, so the provider must be able to
    // read. B is the second display in it.
    Space spaceOnB(int index) { return provider->snapshot()->displays[1].spaces[index]; }
    DisplayId displayB() const { return DisplayId{FakeWindowServer::displayB}; }

    // The order of these members matters: api refers to the server, helpers to displays, and the
    // provider to both api and helpers. Each has to be built before its user and destroyed after
    // it.
    std::unique_ptr<FakeWindowServer> server = FakeWindowServer::withTwoDisplays(4, 4);
    EwmhSupport api{*server};
    fake::FakeDisplaySource displays;
    DisplayHelpers helpers{displays};
    std::shared_ptr<LiveSpaceProvider> provider = std::make_shared<LiveSpaceProvider>(api, helpers);
    std::shared_ptr<fake::ManualClock> clock = std::make_shared<fake::ManualClock>();
    SwitchRuntime runtime = test::manualRuntime(clock);
    std::shared_ptr<fake::RecordingGestureSink> sink = std::make_shared<fake::RecordingGestureSink>();
    std::shared_ptr<fake::FakeHelperWindowHost> host = std::make_shared<fake::FakeHelperWindowHost>();
};

TEST_F(SwitchingOverWindowServerTest, VerifierWaitsOutTheAnimationThenTrustsTheProbe)
{
    server->animationPollsPerSwitch = 3;
    const Space target = spaceOnB(2);
    server->setCurrentSpace(FakeWindowServer::displayB, target.id.raw);
    // Counted after spaceOnB, which itself reads a snapshot, so only reads made by the verifier
    // would show up.
    const int readsBefore = server->snapshotReads;
    EXPECT_TRUE(SwitchVerifier::verifyNow(target.id, displayB(), *provider, {}, runtime));
    // The first three polls find the display animating. The fourth, after 0.12 + 3 × 0.06, asks
    // the probe and gets the target.
    EXPECT_EQ(clock->sleeps(), QList<double>({0.12, 0.06, 0.06, 0.06}));
    EXPECT_EQ(server->snapshotReads, readsBefore) << "a display of its own is asked directly";
}

TEST_F(SwitchingOverWindowServerTest, SwipeMovesThePointerToItsDisplayAndBack)
{
    provider->snapshot(); // the provider learns the displays are separate
    // This position lies on the left monitor, so the pointer counts as being on A. The sink gets
    // the same point because that is where the pointer is put back to.
    displays.pointer = QPoint(100, 100);
    sink->setPointer(QPointF(100, 100));
    SwipeEngine engine(provider, SwipeConfig{}, sink, runtime);
    const auto snapshot = *provider->snapshot();
    const auto outcome = engine.switchNow(spaceOnB(3), displayB(), snapshot);
    ASSERT_TRUE(outcome) << outcome.error().description().toStdString();
    EXPECT_EQ(server->display(FakeWindowServer::displayB)->current, spaceOnB(3).id.raw);
    EXPECT_EQ(sink->warps(), QList<QPointF>({QPointF(2400, 540), QPointF(100, 100)}));
    // Three steps of three events, at a velocity of 3 × 2000.
    EXPECT_EQ(sink->events().size(), 9);
    EXPECT_EQ(sink->events().front().velocityX, 6000);
}

TEST_F(SwitchingOverWindowServerTest, SwitcherRecordsTheLandingOnItsOwnDisplay)
{
    SpaceSwitcher switcher(provider, true, SwipeConfig{}, sink, host, runtime);
    // Seeds the history with the desktop each display shows now. The switch then adds a second key
    // for B, while A keeps its single one.
    switcher.recordHistory(*provider->snapshot());
    const auto outcome = test::awaitSwitch([&](SwitchCompletion done) {
        switcher.switchTo(spaceOnB(1), displayB(), std::nullopt, std::move(done));
    });
    ASSERT_TRUE(outcome && *outcome);
    const QStringList keys = switcher.history.keys(FakeWindowServer::displayB);
    ASSERT_EQ(keys.size(), 2);
    EXPECT_EQ(keys.back(), FakeWindowServer::spaceUuid(spaceOnB(1).id.raw));
    EXPECT_EQ(switcher.history.keys(FakeWindowServer::displayA).size(), 1);
}

TEST_F(SwitchingOverWindowServerTest, LockedSessionRefusesWithTheLinuxSentence)
{
    fake::FakeSessionProbe session;
    SessionState state(session, server.get());
    // The session is locked only after the switcher is built, so the refusal shows that the check
    // runs when a switch is requested.
    SpaceSwitcher switcher(provider, true, SwipeConfig{}, sink, host, runtime,
                           [&state] { return state.blockingReason(); });
    session.session = SessionInfo{true, true};
    const quint64 before = server->display(FakeWindowServer::displayB)->current;
    const auto outcome = test::awaitSwitch([&](SwitchCompletion done) {
        switcher.switchToDesktopKey(FakeWindowServer::spaceUuid(spaceOnB(2).id.raw), std::move(done));
    });
    // The outer optional says that a completion arrived, the inner value that the switch was
    // refused. A timeout would leave the outer one empty.
    ASSERT_TRUE(outcome && !*outcome);
    EXPECT_EQ(outcome->error().description(), "Linux does not change desktops while the screen is locked.");
    EXPECT_EQ(server->display(FakeWindowServer::displayB)->current, before);
    EXPECT_TRUE(sink->events().isEmpty());
    // Neither engine may have started: no swipe events were posted and the helper window host was
    // not used.
    EXPECT_TRUE(host->log.isEmpty());
}

} // namespace
} // namespace vorlune
