/*
 * Drives VirtualOverview against desktop controls held in memory, both directly by presses and
 * through DesktopRemover and SpaceReorderer. The driver sends its changes to a control, a provider
 * reads the desktops back from that same control, and the tests then compare identities, windows
 * and recorded requests. The fixture replaces the driver's pauses with ones that end at once, so
 * whole operations finish inside one call. The two pacing tests keep the real pauses with paced
 * off, use controls that answer late, and therefore have to run the event loop.
 */
#include "core/switching/VirtualOverview.h"

#include "core/spaces/LiveSpaceProvider.h"
#include "core/switching/DesktopRemover.h"
#include "core/switching/SpaceReorderer.h"
#include "platform/fake/FakeDisplaySource.h"
#include "platform/fake/FakeWindowServer.h"

#include "MemoryDesktopControl.h"
#include "ScriptedOverview.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <utility>

using namespace vorlune;
using namespace vorlune::test;

namespace {

// The virtual overview with pauses that end at once.
class InstantVirtualOverview : public VirtualOverview {
public:
    using VirtualOverview::VirtualOverview;
    // With no timer and nothing awaited inside, code that awaits this pause carries on without an
    // event loop.
    AsyncTask<void> pauseSeconds(double) override { co_return; }
};

// Starts each test with five desktops, identities 101 to 105, and one window per desktop. Window
// numbers encode the starting index (10 on index 0, up to 50 on index 4), so the windows found on
// a desktop later tell whose contents it now holds.
class VirtualOverviewTest : public ::testing::Test {
protected:
    VirtualOverviewTest()
    {
        for (int i = 0; i < 5; ++i)
            control->windows[quint32(10 * (i + 1))] = i;
        // An index, not an identity: the user starts on the second desktop, 102.
        control->current = 1;
        // The lambda reads the fixture's screen at the time of the call, so the fixture must
        // outlive any use of the driver.
        driver = std::make_shared<InstantVirtualOverview>(control, [this] { return screen; });
        driver->keepNamesWith(control.get());
    }

    // Identities by position, left to right, in the type that the remover and reorderer take.
    QList<SpaceId> order() const
    {
        QList<SpaceId> result;
        for (quint64 id : control->identities)
            result.append(SpaceId{id});
        return result;
    }

    std::shared_ptr<MemoryDesktopControl> control = std::make_shared<MemoryDesktopControl>(5);
    // Holds a raw pointer to control, so it has to stay declared after it: members are destroyed
    // in reverse order.
    MemoryDesktopProvider provider{control.get()};
    std::optional<QRectF> screen = QRectF(0, 0, 1280, 800);
    std::shared_ptr<InstantVirtualOverview> driver;
};

} // namespace

TEST_F(VirtualOverviewTest, ClosedOverviewShowsNothingAndChangesNothing)
{
    EXPECT_FALSE(driver->isOverviewOpen());
    EXPECT_EQ(driver->spacesBarButtonsOnDisplayFrame(*screen), std::nullopt);
    EXPECT_FALSE(driver->removeDesktopAt(0, "Desktop 1", *screen));
    EXPECT_FALSE(driver->pressAddDesktopOnDisplayFrame(*screen));
    // A complete press and release across the top of the screen, which must not reach the control
    // as a request while the overview is closed.
    driver->mouseDownAt(QPointF(100, 90));
    driver->mouseUpAt(QPointF(700, 90));
    EXPECT_EQ(control->count, 5);
    EXPECT_TRUE(control->requests.isEmpty());
    EXPECT_EQ(driver->blockingReason(), std::nullopt);
}

TEST_F(VirtualOverviewTest, BarHasOneNumberedThumbnailPerDesktopWhereTheChecksExpectIt)
{
    driver->openOverview();
    EXPECT_EQ(driver->blockingReason(), SwitchError(SwitchError::Kind::overviewActive));
    const std::optional<QList<SpacesBarButton>> buttons = driver->spacesBarButtonsOnDisplayFrame(*screen);
    ASSERT_TRUE(buttons.has_value());
    ASSERT_EQ(buttons->size(), 5);
    EXPECT_TRUE(OverviewSession::isBarReady(buttons, *screen));
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ((*buttons)[i].desktopNumber(), i + 1);
        if (i > 0) {
            // Strictly greater, so neighbouring thumbnails neither overlap nor touch and a point
            // belongs to at most one of them.
            EXPECT_GT((*buttons)[i].frame.left(), (*buttons)[i - 1].frame.right());
        }
    }
    // Equal margins left and right, within one unit, mean the row is centred on the screen.
    EXPECT_NEAR(buttons->first().frame.left() - screen->left(), screen->right() - buttons->last().frame.right(), 1.0);

    // Frames are matched with a tolerance: an offset of 1.9 on both axes still finds the display,
    // while 2.0 on one axis does not.
    EXPECT_TRUE(driver->spacesBarButtonsOnDisplayFrame(screen->translated(1.9, -1.9)).has_value());
    EXPECT_FALSE(driver->spacesBarButtonsOnDisplayFrame(screen->translated(2.0, 0)).has_value());
    EXPECT_EQ(driver->displayFrameForDisplayUuid("Main"), screen);
    EXPECT_EQ(driver->displayFrameForDisplayUuid("37D8832A-2D66-02CA-B9F7-8F30A301B230"), std::nullopt);
}

TEST_F(VirtualOverviewTest, ReleaseOverAnotherThumbnailMovesTheDesktop)
{
    driver->openOverview();
    const QList<SpacesBarButton> buttons = *driver->spacesBarButtonsOnDisplayFrame(*screen);
    // Same thumbnail, far below the bar, or a press beside every thumbnail: nothing.
    driver->mouseDownAt(buttons[3].frame.center());
    // 30 to the side of the centre is still the same thumbnail, so the drop leaves the order as it
    // is.
    driver->mouseUpAt(buttons[3].frame.center() + QPointF(30, 0));
    driver->mouseDownAt(buttons[3].frame.center());
    // The x position matches the first thumbnail but y is 700, which shows that the height of the
    // release counts too.
    driver->mouseUpAt(QPointF(buttons[0].frame.center().x(), 700));
    // Starts 5 to the left of the first thumbnail, so no desktop is picked up even though the
    // release lands on one.
    driver->mouseDownAt(QPointF(buttons[0].frame.left() - 5, buttons[0].frame.center().y()));
    driver->mouseUpAt(buttons[2].frame.center());
    EXPECT_TRUE(control->requests.isEmpty());

    driver->mouseDownAt(buttons[3].frame.center());
    // Passing over the second thumbnail has no effect on the result; the release point decides the
    // target.
    driver->mouseDragTo(buttons[1].frame.center());
    // Left of the first thumbnail's centre, so the fourth desktop goes in front of the first.
    driver->mouseUpAt(buttons[0].frame.center() - QPointF(60, 0));
    // The list gives the old index for each new position: old 3 comes first, 0, 1 and 2 shift
    // right by one, and 4 stays.
    EXPECT_TRUE(control->requests.contains("names follow 3 0 1 2 4")) << control->requests.join(", ").toStdString();
    // The windows make the same move as the names: 40 arrives at index 0, 10 to 30 each go one
    // further, and 50 stays.
    EXPECT_EQ(control->windowsByDesktop(), (QList<QList<quint32>>{{40}, {10}, {20}, {30}, {50}}));
}

TEST_F(VirtualOverviewTest, RemoverDeletesSecondDesktopAndKeepsTheOthersIdentities)
{
    DesktopRemover remover(driver);
    // The overview was not opened beforehand; the remover has to open it and, as the last check
    // shows, leave it closed.
    const auto result = runAtOnce(remover.removeDesktop(SpaceId{102}, DisplayId::main(), provider));
    ASSERT_TRUE(result.has_value()) << result.error().description().toStdString();
    EXPECT_EQ(*result, (RemoveOutcome{{SpaceId{102}}, std::nullopt}));
    EXPECT_EQ(order(), ids({101, 103, 104, 105}));
    // Old index 1 is absent from the list, so the later names each move one place left along with
    // their desktops.
    EXPECT_TRUE(control->requests.contains("names follow 0 2 3 4")) << control->requests.join(", ").toStdString();
    // Window 20 survives its desktop by joining window 10 on the desktop to the left.
    EXPECT_EQ(control->windowsByDesktop(), (QList<QList<quint32>>{{10, 20}, {30}, {40}, {50}}));
    // The user was on the removed desktop, index 1, and ends on the one that received its window.
    EXPECT_EQ(control->current, 0);
    EXPECT_FALSE(driver->isOverviewOpen());
}

TEST_F(VirtualOverviewTest, ReordererReachesEachTargetAndTheUserStaysOnTheirDesktop)
{
    // Applied in turn to the same control, so each target starts from the order the previous one
    // left. The last restores the starting order.
    const QList<QList<quint64>> targets{{104, 101, 102, 103, 105}, {105, 104, 103, 102, 101}, {101, 102, 103, 104, 105}};
    for (const QList<quint64> &target : targets) {
        QList<SpaceId> desired;
        for (quint64 id : target)
            desired.append(SpaceId{id});
        SpaceReorderer reorderer(driver);
        const auto result = runAtOnce(reorderer.reorderDisplay(DisplayId::main(), desired, provider));
        ASSERT_TRUE(result.has_value()) << result.error().description().toStdString();
        EXPECT_TRUE(result->matchesDesired);
        // Every planned move was carried out, so the order was not reached with steps left over.
        EXPECT_EQ(result->performed, result->planned.size());
        EXPECT_EQ(order(), desired);
        for (int i = 0; i < 5; ++i) {
            // Identity minus 101 is the starting index: 104 gives 3, whose window is 40. That
            // window must now be at position i.
            const int original = int(target[i] - 101);
            EXPECT_EQ(control->windowsByDesktop()[i], QList<quint32>{quint32(10 * (original + 1))});
        }
        // The index has to change for the user to stay put: 102 sits at index 2 after the first
        // target, 3 after the second and 1 after the third.
        EXPECT_EQ(control->identities[control->current], 102u); // B, where the user was
        EXPECT_FALSE(driver->isOverviewOpen());
    }
}

TEST_F(VirtualOverviewTest, AddButtonAddsADesktopWhileOpen)
{
    driver->openOverview();
    // No frame is needed to name the display here, whereas the same press on a closed overview is
    // refused.
    EXPECT_TRUE(driver->pressAddDesktopOnDisplayFrame(std::nullopt));
    EXPECT_EQ(control->count, 6);
    EXPECT_EQ(control->identities.last(), 106u);
}

// A window manager that publishes a new count a few readings after the request.
class LateDesktopControl : public MemoryDesktopControl {
public:
    using MemoryDesktopControl::MemoryDesktopControl;
    // Accepts the request but leaves count and the request log untouched until desktopCount() has
    // been read often enough.
    bool requestDesktopCount(int wanted) override
    {
        requested = wanted;
        return true;
    }
    std::optional<int> desktopCount() override
    {
        // The counter moves only while a request is pending. Three readings return the old count
        // and the fourth applies the new one before returning it.
        if (requested && ++readings > 3) {
            // The base version is named explicitly because the override would just store the
            // request again. The exchange clears it, so it is applied once.
            MemoryDesktopControl::requestDesktopCount(*std::exchange(requested, std::nullopt));
        }
        return count;
    }
    std::optional<int> requested;
    int readings = 0;
};

TEST(VirtualOverviewPacingTest, AnUnpacedPauseLastsUntilTheWindowManagerHasTheCountThenWritesTheNames)
{
    auto control = std::make_shared<LateDesktopControl>(3);
    VirtualOverview overview(control, [] { return std::optional(QRectF(0, 0, 1280, 800)); });
    overview.keepNamesWith(control.get());
    overview.paced = false;
    overview.openOverview();
    ASSERT_TRUE(overview.pressAddDesktopOnDisplayFrame(std::nullopt));
    // Reads the field, not desktopCount(), because a call would use up one of the readings that
    // delay the change.
    EXPECT_EQ(control->count, 3); // not published yet: nothing waited for it

    bool resumed = false;
    // A long pause asked for: unpaced, only the window manager is waited for.
    startAsync(overview.pauseSeconds(600), [&] { resumed = true; });
    QElapsedTimer waited;
    waited.start();
    // The five seconds are a guard against hanging. They are far below the 600 asked for, so a
    // pause that really lasted that long would fail the test.
    while (!resumed && waited.elapsed() < 5'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    EXPECT_TRUE(resumed);
    EXPECT_EQ(control->count, 4);
    // Written again once the count is out, over names the window manager may have written with it.
    EXPECT_EQ(control->requests, (QStringList{"count 4", "names again"}));

    // With nothing asked of the window manager, a pause ends at once.
    resumed = false;
    // No events are processed between this call and the check, so the pause must finish inside
    // startAsync itself.
    startAsync(overview.pauseSeconds(600), [&] { resumed = true; });
    EXPECT_TRUE(resumed);
}

// A window manager that moves windows and shows another desktop a few readings
// after it is asked, as one does on a busy machine.
class LateMovesDesktopControl : public MemoryDesktopControl {
public:
    using MemoryDesktopControl::MemoryDesktopControl;
    // Reports success at once but only queues the move; the windows stay where they are until
    // catchUp() applies the queue.
    bool moveWindowToDesktop(quint32 window, std::optional<int> desktop) override
    {
        moves.append({window, desktop});
        return true;
    }
    bool requestCurrentDesktop(int index) override
    {
        shown = index;
        return true;
    }
    QList<WindowPlacement> windowPlacements() override
    {
        catchUp();
        return MemoryDesktopControl::windowPlacements();
    }
    std::optional<int> currentDesktop() override
    {
        catchUp();
        return current;
    }
    // Called by both reading methods, so either kind of reading brings pending changes closer.
    // With nothing pending the counter stands still. Five readings see the old state and the sixth
    // applies everything. A request made while others wait does not restart the count, so it may
    // take effect sooner.
    void catchUp()
    {
        if ((moves.isEmpty() && !shown) || ++readings < 6)
            return;
        readings = 0;
        // Moves are applied in the order they were asked for, and before the desktop is switched.
        // The exchange empties the queue first.
        for (const WindowPlacement &move : std::exchange(moves, {}))
            MemoryDesktopControl::moveWindowToDesktop(move.window, move.desktop);
        if (shown)
            MemoryDesktopControl::requestCurrentDesktop(*std::exchange(shown, std::nullopt));
    }
    // Here a placement means a wanted destination, not where the window is now.
    QList<WindowPlacement> moves;
    std::optional<int> shown;
    int readings = 0;
};

TEST(VirtualOverviewPacingTest, UnpacedStepsReadTheDesktopsOnlyOnceTheWindowManagerHasMovedTheWindows)
{
    auto control = std::make_shared<LateMovesDesktopControl>(5);
    for (int i = 0; i < 5; ++i)
        control->windows[quint32(10 * (i + 1))] = i;
    control->current = 1;
    MemoryDesktopProvider provider{control.get()};
    // The plain VirtualOverview, since its own waiting is what is being tested. Planning from a
    // stale reading would move the wrong windows.
    auto driver = std::make_shared<VirtualOverview>(control, [] { return std::optional(QRectF(0, 0, 1280, 800)); });
    driver->paced = false;
    for (const QList<quint64> &target : {QList<quint64>{104, 101, 102, 103, 105}, QList<quint64>{105, 104, 103, 102, 101}}) {
        QList<SpaceId> desired;
        for (quint64 id : target)
            desired.append(SpaceId{id});
        // Empty while the reorder is still running; once filled, it holds either the outcome or
        // the failure.
        std::optional<std::expected<ReorderOutcome, DesktopOperationFailure>> result;
        // Declared outside the call because the reorder continues during the event loop below and
        // still needs it, as it does desired and result.
        SpaceReorderer reorderer(driver);
        startAsync<std::expected<ReorderOutcome, DesktopOperationFailure>>(
            reorderer.reorderDisplay(DisplayId::main(), desired, provider), [&](auto value) { result.emplace(value); });
        QElapsedTimer waited;
        waited.start();
        while (!result && waited.elapsed() < 20'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        ASSERT_TRUE(result && result->has_value());
        EXPECT_TRUE((*result)->matchesDesired) << (*result)->stoppedBecause.value_or("").toStdString();
        for (int i = 0; i < 5; ++i) {
            const int original = int(target[i] - 101);
            EXPECT_EQ(control->windowsByDesktop()[i], QList<quint32>{quint32(10 * (original + 1))});
        }
        // Asks through currentDesktop(), the reading that also lets a pending switch arrive.
        EXPECT_EQ(control->identities[control->currentDesktop().value_or(0)], 102u) << "the user was not kept on B";
    }
}

TEST_F(VirtualOverviewTest, PointerStaysVirtual)
{
    // A warp and a move both end up in the same remembered location, which the next call reads
    // back.
    driver->warpPointerTo(QPointF(3, 4));
    EXPECT_EQ(driver->pointerLocation(), QPointF(3, 4));
    driver->moveMouseTo(QPointF(5, 6));
    EXPECT_EQ(driver->pointerLocation(), QPointF(5, 6));
}

// Uses the fake window server as the driver's control and reads it through LiveSpaceProvider, so
// changes must survive the trip through the live reading code. Identities here are 1 to 5.
TEST(VirtualOverviewOverFakeWindowServerTest, RemoverAndReordererWorkThroughTheLiveProvider)
{
    std::shared_ptr<fake::FakeWindowServer> server = fake::FakeWindowServer::withDesktops(5);
    for (quint64 id = 1; id <= 5; ++id)
        server->addWindow(fake::FakeWindow::on({id}, qint64(id), QStringLiteral("app %1").arg(id)));
    EwmhSupport api(*server);
    fake::FakeDisplaySource screens;
    // The same rectangle as the driver's screen below, so provider and driver describe one
    // display.
    screens.monitors.append(fake::FakeMonitor{1, std::nullopt, "Screen", QRect(0, 0, 1280, 800)});
    DisplayHelpers displays(screens);
    LiveSpaceProvider provider(api, displays, false);
    auto driver = std::make_shared<InstantVirtualOverview>(
        server, [] { return std::optional(QRectF(0, 0, 1280, 800)); });

    DesktopRemover remover(driver);
    const auto removed = runAtOnce(remover.removeDesktop(SpaceId{2}, DisplayId::main(), provider));
    ASSERT_TRUE(removed.has_value()) << removed.error().description().toStdString();
    EXPECT_EQ(*removed, (RemoveOutcome{{SpaceId{2}}, std::nullopt}));

    SpaceReorderer reorderer(driver);
    // Starts from what the removal left, 1 3 4 5, so the wanted order must omit 2 and is a full
    // reversal.
    const auto reordered = runAtOnce(reorderer.reorderDisplay(DisplayId::main(), ids({5, 4, 3, 1}), provider));
    ASSERT_TRUE(reordered.has_value()) << reordered.error().description().toStdString();
    EXPECT_TRUE(reordered->matchesDesired) << reordered->stoppedBecause.value_or("").toStdString();
    EXPECT_EQ(reordered->finalOrder, ids({5, 4, 3, 1}));
}
