/*
 * Drives the drag-to-move controller through whole drags without a real pointer or window manager.
 * Scripted input emits the modifier, button and motion signals, a fake carrier stands for the
 * dragged window, and a fake helper window host turns activation into a change of desktop. A test
 * has to move the fake window along with the pointer before the controller offers desktops. The
 * release then asks the carrier for the move and starts the switch, whose outcome arrives later
 * through the toast, log and landing callbacks, so tests wait for it.
 */
#include "Vorlune/board/BoardTestSupport.h"
#include "Vorlune/input/ScriptedInput.h"
#include "Vorlune/overlays/DragToMoveController.h"
#include "core/common/ModifierFlags.h"

using namespace vorlune;
using namespace vorlune::app;
using namespace vorlune::app::test;

namespace {

// One window, 7, whose frame the test moves as a window manager would.
class FakeCarrier : public WindowCarrier {
public:
    std::optional<CarriedWindow> windowAt(QPoint point) override
    {
        // With origin at (50, 90) the window spans 300 x 200 from there, so a press at (100, 100)
        // hits it. The hit area follows when a test shifts origin.
        if (!QRect(origin, QSize(300, 200)).contains(point))
            return std::nullopt;
        return CarriedWindow{7, origin};
    }
    std::optional<QPoint> windowOrigin(quint32 window) override
    {
        return window == 7 ? std::optional(origin) : std::nullopt;
    }
    bool moveToDesktop(quint32 window, int index) override
    {
        // The request is recorded and reported as successful while origin stays put, so a failed
        // carry in these tests has to come from the switch.
        moves.append({window, index});
        return true;
    }
    void activate(quint32 window) override { activated << window; }

    QPoint origin{50, 90};
    QList<std::pair<quint32, int>> moves;
    QList<quint32> activated;
};

// The four desktops of "Main" on one 1000 x 800 screen, the first current.
class DragToMoveControllerTest : public BoardTest {
protected:
    void SetUp() override
    {
        BoardTest::SetUp();
        fakes.useOneDisplay(4);
        // The helper window of a desktop, once activated, shows that desktop.
        app::AppEnvironment env = fakes.quietEnvironment();
        auto host = std::make_shared<fake::FakeHelperWindowHost>();
        // The first space listed for the helper window becomes current on the first display. The
        // host is captured as a raw pointer because the callback is stored in the host itself: a
        // shared pointer there would form a cycle that never frees it.
        host->onActivateWindow = [this, host = host.get()](qint64 window) {
            const QList<quint64> spaces = host->spacesOf[quint32(window)];
            if (!spaces.isEmpty())
                fakes.server->setCurrentSpace(fakes.server->displays.first().uuid, spaces.first());
        };
        env.helperWindowHost = host;
        helperHost = host;
        state = std::make_unique<AppState>(*settings, env);
        settings->setDragToMoveUsesBoard(false);
        // The controller works on the fixture's own carrier, so it sees each later change a test
        // makes to origin.
        drag = std::make_unique<DragToMoveController>(
            OverlayServices{*settings, state->catalog(), fakes.displays, SwitchActions::of(*state)}, carrier);
        drag->log = [this](const QString &line) { logged << line; };
        drag->showToast = [this](const QString &text, double) { toasts << text; };
        drag->onWindowMoved = [this](const Desktop &desktop) { movedTo << desktop.key; };
        drag->start(input);
    }
    void TearDown() override
    {
        // The controller is built on the base fixture's settings, catalog and displays, so it has
        // to go before they are torn down.
        drag.reset();
        BoardTest::TearDown();
    }

    // Presses on the title bar and drags with the window following the pointer
    // until the offer opens at (120, 100).
    void engage()
    {
        // The order matters: modifier first, then a press inside the window, then the window's
        // shift, and the pointer motion last, because the controller compares the two distances on
        // motion. Both are 20 points here, so they agree and the offer opens.
        emit input.flagsChanged(modifier::option);
        emit input.leftButtonPressed(QPoint(100, 100));
        carrier.origin += QPoint(20, 0);
        emit input.pointerMoved(QPoint(120, 100));
        settle();
        ASSERT_TRUE(drag->isEngaged());
    }

    std::shared_ptr<fake::FakeHelperWindowHost> helperHost;
    vorlune::test::ScriptedInput input;
    // Declared before drag, like input, and therefore destroyed after the controller that uses it.
    FakeCarrier carrier;
    std::unique_ptr<DragToMoveController> drag;
    QStringList logged;
    QStringList toasts;
    QStringList movedTo;
};

} // namespace

TEST_F(DragToMoveControllerTest, ReleasingOverAnotherDesktopCarriesTheWindowThere)
{
    engage();
    ASSERT_TRUE(drag->strip() && drag->strip()->isVisible());
    EXPECT_EQ(drag->offered().size(), 4);
    EXPECT_EQ(drag->strip()->view()->selectedKey(), key(1));
    EXPECT_EQ(drag->strip()->geometry().top(), DragToMoveController::stripGap);

    // The offer opened at x 120, so the pointer has travelled 160 points: two steps of 80, from
    // index 0 to index 2, the third desktop.
    emit input.pointerMoved(QPoint(280, 110));
    EXPECT_EQ(drag->selectedIndex(), 2);
    EXPECT_EQ(drag->strip()->view()->selectedKey(), key(3));
    emit input.leftButtonReleased(QPoint(280, 110));
    EXPECT_FALSE(drag->strip()->isVisible());
    // The carrier is asked during the release itself, before any waiting. The switch lands later,
    // and the wait below ends on a toast as well, so a failure shows its log instead of running
    // into the time limit.
    EXPECT_EQ(carrier.moves, (QList<std::pair<quint32, int>>{{7, 2}}));
    ASSERT_TRUE(waitFor([&] { return !movedTo.isEmpty() || !toasts.isEmpty(); }))
        << logged.join('\n').toStdString();
    EXPECT_EQ(toasts, QStringList());
    EXPECT_EQ(fakes.server->displays.first().current, 3u);
    EXPECT_EQ(movedTo, QStringList{key(3)});
    EXPECT_TRUE(carrier.activated.contains(7));
    ASSERT_FALSE(logged.isEmpty());
    EXPECT_TRUE(logged.last().startsWith(QStringLiteral("Vorlune drag: landed on Desktop 3"))) << logged.last().toStdString();
}

TEST_F(DragToMoveControllerTest, SlidingSidewaysStepsOneDesktopPerEightyPoints)
{
    engage();
    // Distances count from x 120 and round to the nearest step of 80: 39 is under half a step and
    // stays at 0, 40 goes up to 1, 119 is still 1 and 120 reaches 2. 300 would round to 4 and is
    // held at the last index, 3; -200 is held at 0.
    const struct {
        int dx;
        int index;
    } cases[] = {{39, 0}, {40, 1}, {119, 1}, {120, 2}, {300, 3}, {-200, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.dx);
        emit input.pointerMoved(QPoint(120 + c.dx, 400)); // height never matters
        EXPECT_EQ(drag->selectedIndex(), c.index);
    }
}

TEST_F(DragToMoveControllerTest, ReleasingOverTheCurrentDesktopLeavesTheWindowAlone)
{
    engage();
    // Five points from the opening is less than half a step, so the current desktop is still
    // selected and no move is requested.
    emit input.leftButtonReleased(QPoint(125, 100));
    settle();
    EXPECT_FALSE(drag->isEngaged());
    EXPECT_TRUE(carrier.moves.isEmpty());
    EXPECT_EQ(fakes.server->displays.first().current, 1u);
}

TEST_F(DragToMoveControllerTest, AWindowThatDoesNotFollowThePointerIsNotCarried)
{
    emit input.flagsChanged(modifier::option);
    emit input.leftButtonPressed(QPoint(100, 100));
    // The pointer travels 100 points while origin stays, as when text is selected inside a window.
    // The difference, 100 - 0, is the mismatch quoted in the log line below.
    emit input.pointerMoved(QPoint(200, 100));
    settle();
    EXPECT_FALSE(drag->isEngaged());
    emit input.leftButtonReleased(QPoint(200, 100));
    ASSERT_EQ(logged.size(), 1);
    EXPECT_EQ(logged.first(), QStringLiteral("Vorlune drag: modifier drag of 100 pt did not engage: window 7 moved "
                                             "0 pt, pointer 100 pt, mismatch 100"));
}

TEST_F(DragToMoveControllerTest, WithoutTheModifierADragIsLeftAlone)
{
    emit input.leftButtonPressed(QPoint(100, 100));
    // Window and pointer agree here, both moving 60 points, so the missing modifier alone keeps
    // the offer shut and the log empty.
    carrier.origin += QPoint(60, 0);
    emit input.pointerMoved(QPoint(160, 100));
    settle();
    emit input.leftButtonReleased(QPoint(160, 100));
    EXPECT_FALSE(drag->isEngaged());
    EXPECT_TRUE(logged.isEmpty());
    EXPECT_TRUE(carrier.moves.isEmpty());
}

TEST_F(DragToMoveControllerTest, LettingGoOfTheModifierClosesTheOfferUnlessItIsPinned)
{
    settings->setDragToMoveClickToPin(false);
    engage();
    emit input.pointerMoved(QPoint(130, 100));
    emit input.flagsChanged(0);
    EXPECT_FALSE(drag->isEngaged());
    EXPECT_FALSE(drag->strip()->isVisible());
    // Ends the first drag, so that the second engage() starts with a fresh press.
    emit input.leftButtonReleased(QPoint(130, 100));

    settings->setDragToMoveClickToPin(true);
    // The first engage() left the window 20 points to the right; this puts it back for the second
    // one.
    carrier.origin = QPoint(50, 90);
    engage();
    emit input.pointerMoved(QPoint(130, 100)); // moving with the modifier held pins the offer
    emit input.flagsChanged(0);
    EXPECT_TRUE(drag->isEngaged());
    EXPECT_TRUE(drag->isPinned());
    // The pinned offer still follows the pointer: 210 - 120 is 90 points, which rounds to one
    // step.
    emit input.pointerMoved(QPoint(210, 100));
    EXPECT_EQ(drag->selectedIndex(), 1);
}

TEST_F(DragToMoveControllerTest, TheBoardCanBeTheDropTarget)
{
    settings->setDragToMoveUsesBoard(true);
    QStringList opened;
    QList<QPointF> targets;
    std::optional<Desktop> selection = state->catalog().desktopForKey(key(4));
    drag->openBoardForDrag = [&](const QString &display) {
        state->catalog().refresh(); // as the Board does when it opens
        opened << display;
    };
    drag->updateBoardDropTarget = [&](QPointF at) { targets << at; };
    // The exchange hands the selection out once and leaves it empty, so a second take would get no
    // desktop.
    drag->takeBoardSelection = [&] { return std::exchange(selection, std::nullopt); };
    engage();
    EXPECT_TRUE(drag->isUsingBoard());
    EXPECT_EQ(opened.size(), 1);
    EXPECT_FALSE(drag->strip());
    emit input.pointerMoved(QPoint(300, 300));
    EXPECT_EQ(targets, QList<QPointF>{QPointF(300, 300)});
    // Released elsewhere without a motion seen before: the tile there counts.
    emit input.leftButtonReleased(QPoint(500, 320));
    EXPECT_EQ(targets.last(), QPointF(500, 320));
    // The selection is the desktop with key 4, which sits at index 3, whatever the pointer's
    // distance from the start.
    EXPECT_EQ(carrier.moves, (QList<std::pair<quint32, int>>{{7, 3}}));
}

TEST_F(DragToMoveControllerTest, StoppingClosesTheOfferAndIgnoresTheRestOfTheDrag)
{
    engage();
    drag->stop();
    EXPECT_FALSE(drag->isEngaged());
    // Stopping hides the strip but keeps the object, so it can still be asked here.
    EXPECT_FALSE(drag->strip()->isVisible());
    emit input.pointerMoved(QPoint(300, 100));
    emit input.leftButtonReleased(QPoint(300, 100));
    EXPECT_TRUE(carrier.moves.isEmpty());
}

TEST_F(DragToMoveControllerTest, ASwitchThatFailsSaysWhyAndMovesNothingFurther)
{
    // Without the callback, activating a helper window no longer sets the current space, so the
    // switch cannot land. The failure has to arrive as a toast and a log line while onWindowMoved
    // stays silent.
    helperHost->onActivateWindow = nullptr; // the desktop never shows
    engage();
    emit input.pointerMoved(QPoint(200, 100));
    emit input.leftButtonReleased(QPoint(200, 100));
    ASSERT_TRUE(waitFor([&] { return !toasts.isEmpty(); }));
    EXPECT_TRUE(toasts.first().startsWith(QStringLiteral("Couldn't move the window: "))) << toasts.first().toStdString();
    EXPECT_TRUE(movedTo.isEmpty());
    EXPECT_TRUE(logged.last().startsWith(QStringLiteral("Vorlune drag: switch failed")));
}
