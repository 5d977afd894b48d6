/*
 * Drives a BoardController through synthetic key and mouse events and through changes on fake
 * screens and windows, then checks what the surfaces, the model, the catalog and the switching
 * engine report. A typical test builds the fake desktops, makes the controller, opens the Board,
 * acts on a panel or a tile and reads the result. The fixture counts the shown and closed signals
 * and collects the desktops switched to, so a test sees both the end state and how often it was
 * announced. Events are delivered synchronously, while effects that need the event loop are
 * awaited with waitFor or settle.
 */
#include "Vorlune/board/BoardTestSupport.h"
#include "platform/fake/ManualClock.h"

#include "Vorlune/board/BoardBottomBar.h"
#include "Vorlune/board/BoardDropHeader.h"
#include "Vorlune/board/BoardSearchField.h"
#include "Vorlune/board/BoardSurface.h"
#include "Vorlune/board/BoardTileGrid.h"
#include "Vorlune/board/DesktopGridView.h"
#include "Vorlune/widgets/DesktopTileCard.h"
#include "Vorlune/board/DesktopWindowsModel.h"
#include "Vorlune/input/GlobalShortcuts.h"
#include "Vorlune/input/HotkeyManager.h"
#include "Vorlune/board/BoardController.h"
#include "Vorlune/board/BoardModel.h"
#include "Vorlune/board/DesktopWindowsModel.h"
#include "platform/fake/FakeWindowPictureSource.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollArea>

namespace vorlune::app::test {
namespace {

// Input helpers and signal counters on top of the shared Board fixture. GoogleTest builds a new
// object for each test, so the counters start at zero; they need a reset by hand where one test
// makes several controllers.
class BoardControllerTest : public BoardControllerFixture {
protected:
    // The base call fills `controller`, so the signals can be connected only after it. The
    // connections end with the controller they listen to, which lets a test make a second one
    // without counting twice. A test that assigns `controller` itself bypasses this, and its
    // counters stay at zero.
    void makeController()
    {
        BoardControllerFixture::makeController();
        QObject::connect(controller.get(), &BoardController::shown, [this] { ++shown; });
        QObject::connect(controller.get(), &BoardController::closed, [this] { ++closed; });
        QObject::connect(controller.get(), &BoardController::switchedFromBoard,
                         [this](const Desktop &desktop) { switchedTo << desktop.key; });
    }

    // Sends a key press without a release straight to the panel of surface `i`, whatever widget
    // has the focus. sendEvent returns once the event is handled, so the caller can check the
    // effect on its next line.
    void press(int key, const QString &text = {}, Qt::KeyboardModifiers modifiers = Qt::NoModifier, int i = 0)
    {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        QCoreApplication::sendEvent(&surface(i).panel(), &event);
    }

    // Derives the key code from the letter's distance to 'A': 'm' becomes 'M', 12 places on, and
    // so Qt::Key_M. This holds for the letters A to Z alone; a digit or a space would give a wrong
    // key. The event's text keeps the case as written, with no Shift modifier.
    void type(const QString &text)
    {
        for (const QChar c : text)
            press(Qt::Key_A + (c.toUpper().unicode() - 'A'), QString(c));
    }

    // Four desktops, the one at `id` named `name`, and the Board open with `typed` in its search.
    void openSearching(quint64 id, const QString &name, const QString &typed)
    {
        buildMain(4);
        rename(id, name);
        makeController();
        controller->open();
        type(typed);
    }

    // Delivers a press and a release to the widget itself, with no hit test, so `at` is in that
    // widget's own coordinates and a child lying there is not considered. The release carries
    // Qt::NoButton as its button state, since Qt leaves out the button that has just come up.
    static void click(QWidget &widget, QPoint at)
    {
        QMouseEvent down(QEvent::MouseButtonPress, QPointF(at), widget.mapToGlobal(QPointF(at)), Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&widget, &down);
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(at), widget.mapToGlobal(QPointF(at)), Qt::LeftButton,
                       Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&widget, &up);
    }

    int shown = 0;
    int closed = 0;
    // Keys in the order the switches were reported, so comparing the whole list also catches a
    // switch reported twice.
    QStringList switchedTo;
    fake::FakeWindowPictureSource pictures;
};

TEST_F(BoardControllerTest, OpeningShowsOneSurfacePerScreenWithOneTilePerDesktop)
{
    // The setting, and how many of the two screens should then get a surface.
    struct Row {
        bool everyDisplay;
        int surfaces;
    };
    // Each pass builds its own desktops, state and controller, and the end of the loop takes them
    // down again.
    for (const Row row : {Row{false, 1}, Row{true, 2}}) {
        SCOPED_TRACE(row.everyDisplay);
        buildTwoDisplays(3, 4);
        settings->setBoardOnEveryDisplay(row.everyDisplay);
        makeController();
        controller->open();
        // Fatal, because the loop below indexes the surfaces by this count.
        ASSERT_EQ(controller->surfaces().size(), row.surfaces);
        EXPECT_TRUE(controller->isVisible());
        // The signal counts openings and not surfaces: with two surfaces it is still 1.
        EXPECT_EQ(shown, 1);
        for (int i = 0; i < row.surfaces; ++i) {
            EXPECT_TRUE(surface(i).isVisible());
            EXPECT_EQ(surface(i).panel().geometry(), fakes.displays.monitors[i].frame);
            // The left screen was built with 3 desktops and the right one with 4, so a surface
            // that showed the other screen's desktops would be caught. In the first row the loop
            // ends after the left screen.
            EXPECT_EQ(grid(i).cardsInOrder().size(), i == 0 ? 3 : 4);
            EXPECT_EQ(model(i).tileWindowFrames().size(), i == 0 ? 3 : 4);
        }
        // The pointer is on the left screen: its surface takes the keys.
        EXPECT_EQ(controller->activeSurface(), &surface(0));
        // The line names the screen by the first 8 characters of its key. With the setting on it
        // reads "2 of 2 screens (every display: 1)".
        EXPECT_TRUE(logLines.contains(QStringLiteral("Vorlune Board: open on %1 of 2 screens (every display: %2), key on %3")
                                          .arg(row.surfaces)
                                          .arg(row.everyDisplay ? 1 : 0)
                                          .arg(FakeWindowServer::displayA.left(8))));
        // The catalog's periodic refresh is tied to the Board's visibility: it runs from opening
        // to closing.
        EXPECT_TRUE(state->catalog().isPeriodicRefreshRunning());
        controller->close();
        EXPECT_FALSE(controller->isVisible());
        EXPECT_FALSE(state->catalog().isPeriodicRefreshRunning());
        EXPECT_EQ(closed, 1);
        // The controller goes before the state it works on. The counters are cleared too, since
        // the next pass again expects exactly one of each signal.
        controller.reset();
        state.reset();
        shown = closed = 0;
        logLines.clear();
    }
}

TEST_F(BoardControllerTest, WideningTheScopeReadsTheWindowsAgain)
{
    buildTwoDisplays(2, 2);
    makeController();
    controller->open();
    EXPECT_EQ(model().scopeTag(), FakeWindowServer::displayA);
    // Desktop 102 belongs to the right display, outside the starting scope. value_or(0) accepts
    // both a count that was not read and a count of zero.
    EXPECT_EQ(surface().gridView().windows().windowCount(key(102)).value_or(0), 0);

    // Nothing announces this window, so the count of 1 below has to come from the change of scope
    // alone.
    fakes.server->addWindow(fake::FakeWindow::on({102}, 5, "App", QRectF(0, 0, 400, 300), 0, 10));
    model().setScopeTag(BoardModel::allScopeTag);
    EXPECT_EQ(surface().gridView().windows().windowCount(key(102)), 1);
}

TEST_F(BoardControllerTest, AScreenThatGoesTakesItsSurfaceAndTheLastOneClosesTheBoard)
{
    buildTwoDisplays(3, 4);
    settings->setBoardOnEveryDisplay(true);
    makeController();
    controller->open();
    ASSERT_EQ(controller->surfaces().size(), 2);
    // Kept to compare addresses later: the surface that stays must be the same object, moved, and
    // not a new one in its place.
    BoardSurface *left = &surface(0);

    // The right screen goes; the left one moves.
    const QRect moved = fakes.displays.monitors[0].frame.translated(0, 40);
    fakes.displays.monitors[0].frame = moved;
    fakes.displays.monitors.removeLast();
    controller->followScreens();
    // Runs pending deleteLater calls now, so that a surface given up that way is gone before the
    // checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(controller->surfaces().size(), 1);
    EXPECT_EQ(controller->surfaces().first(), left);
    EXPECT_TRUE(left->isVisible());
    EXPECT_EQ(left->panel().geometry(), moved);
    // Losing one of two screens is not a closing; the signal comes when the last surface goes.
    EXPECT_EQ(closed, 0);

    fakes.displays.monitors.clear();
    controller->followScreens();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(controller->surfaces().isEmpty());
    EXPECT_FALSE(controller->isVisible());
    EXPECT_EQ(closed, 1);

    // A closed Board ignores screen changes; the next open reads them.
    controller->followScreens();
    EXPECT_EQ(closed, 1);
}

TEST_F(BoardControllerTest, PrewarmedSurfaceIsReusedByOpening)
{
    buildMain(4);
    makeController();
    // Prewarming builds the surface but neither shows it nor announces an opening. The address is
    // kept to prove that open() takes this surface instead of making another.
    controller->prewarm();
    ASSERT_EQ(controller->surfaces().size(), 1);
    BoardSurface *prewarmed = controller->surfaces().first();
    EXPECT_FALSE(controller->isVisible());
    EXPECT_EQ(shown, 0);
    controller->open();
    ASSERT_EQ(controller->surfaces().size(), 1);
    EXPECT_EQ(controller->surfaces().first(), prewarmed);
    EXPECT_EQ(grid().cardsInOrder().size(), 4);
}

TEST_F(BoardControllerTest, AClosedBoardTakesInTheWindowsThatChangedAndOpensWithThem)
{
    buildMain(4);
    pictures.changes = 0;
    BoardServices withPictures = services();
    // The picture source has to be in the services before the controller is built from them, which
    // is why this test does not use makeController().
    withPictures.windowPictures = &pictures;
    controller = std::make_unique<BoardController>(withPictures, fakes.displays);
    controller->prewarm();
    // results() is indexed from zero, so 1 is the second desktop, the one with id 2.
    const QString second = model().results().at(1).spaceKey;
    // A reference into the surface's grid view. It follows later changes without being fetched
    // again, but must not be used once the controller is reset.
    const DesktopWindowsModel &windows = surface().gridView().windows();
    EXPECT_EQ(windows.windowCount(second), 0);

    // A window comes on the second desktop while the Board is closed.
    fakes.server->addWindow(fake::FakeWindow::on({2}, 5, QStringLiteral("App"), QRectF(0, 0, 400, 300), 0, 10));
    pictures.changed();
    // Waited for while the Board is still closed, so the check after open() finds a count that was
    // already there.
    EXPECT_TRUE(waitFor([&] { return windows.windowCount(second) == 1; }));
    controller->open();
    EXPECT_EQ(windows.windowCount(second), 1);
    controller->close();

    // The Board gone, the picture source stops telling it.
    controller.reset();
    EXPECT_FALSE(pictures.watcher);
}

// While the Board is open, a window that comes onto a desktop or goes shows at
// once in its counts and in the empty desktops it offers to delete.
TEST_F(BoardControllerTest, AnOpenBoardFollowsTheWindowsThatComeAndGo)
{
    buildMain(3);
    // With a window on the first desktop, the second and third are the empty ones.
    fakes.server->addWindow(fake::FakeWindow::on({1}, 5, QStringLiteral("App")));
    pictures.changes = 0;
    BoardServices withPictures = services();
    withPictures.windowPictures = &pictures;
    controller = std::make_unique<BoardController>(withPictures, fakes.displays);
    controller->open();
    const QString second = model().results().at(1).spaceKey;
    const DesktopWindowsModel &windows = surface().gridView().windows();
    const BoardBottomBar &bar = *surface().gridView().bottomBar();
    // Asks the bar afresh at each call, so the same lambda serves before and after every change.
    const auto offered = [&] {
        QStringList keys;
        for (const Desktop &desktop : bar.emptyDesktops())
            keys.append(desktop.spaceKey);
        return keys;
    };
    EXPECT_EQ(windows.windowCount(second), 0);
    EXPECT_TRUE(offered().contains(second));

    const quint32 window = fakes.server->addWindow(fake::FakeWindow::on({2}, 6, QStringLiteral("Late")));
    pictures.changed();
    EXPECT_TRUE(waitFor([&] { return windows.windowCount(second) == 1; }));
    EXPECT_FALSE(offered().contains(second));

    // Removed by the number addWindow returned, which leaves the first desktop's window in place.
    // The second desktop is then empty again and must be offered once more.
    fakes.server->windows.removeIf([&](const fake::FakeWindow &w) { return w.number == window; });
    pictures.changed();
    EXPECT_TRUE(waitFor([&] { return windows.windowCount(second) == 0; }));
    EXPECT_TRUE(offered().contains(second));
    EXPECT_TRUE(controller->isVisible());
}

// A reorder that moves the current desktop has the window manager show another
// desktop, which may take the keyboard from the Board: the Board stays open and
// takes it back. Any other loss of the keyboard closes it.
TEST_F(BoardControllerTest, LosingTheKeyboardClosesTheBoardExceptToTheWindowManagersReorder)
{
    buildMain(4);
    makeController();
    useOperations(instantOverviews());
    controller->open();
    // The signal is emitted by hand in place of a real loss of focus. The closing may come later
    // through the event loop, hence the wait.
    emit surface().panel().resignedKey();
    EXPECT_TRUE(waitFor([&] { return !controller->isVisible(); }));

    controller->open();
    // Stands for a reorder in progress without running one; the flag is what the controller is
    // tested against.
    operations->reordering = true;
    emit surface().panel().resignedKey();
    // Lets a closing that is already queued take place. Without it the next check could pass
    // simply because it ran too early.
    settle();
    EXPECT_TRUE(controller->isVisible());
    operations->reordering = false;
    // The reorder is over by its flag and its signal, yet the loss of the keyboard right after it
    // must still be forgiven.
    emit operations->reorderEnded();
    emit surface().panel().resignedKey();
    settle();
    EXPECT_TRUE(controller->isVisible()) << "the window manager may take the keyboard a while after";
}

TEST_F(BoardControllerTest, APrewarmWhileTheBoardIsOpenKeepsWhatWasTyped)
{
    openSearching(2, QStringLiteral("Mail"), QStringLiteral("mai"));
    // A prewarm that rebuilt or reset the surface would empty the query and bring back all four
    // tiles.
    controller->prewarm();
    EXPECT_EQ(model().query(), QStringLiteral("mai"));
    ASSERT_EQ(grid().cardsInOrder().size(), 1);
    EXPECT_EQ(grid().cardsInOrder().first()->look().desktop.key, key(2));
}

TEST_F(BoardControllerTest, KeysGoToTheBoardWhoseWindowHasThemWhicheverTheToolkitThinksActive)
{
    buildTwoDisplays(3, 4);
    settings->setBoardOnEveryDisplay(true);
    makeController();
    controller->open();
    ASSERT_EQ(controller->surfaces().size(), 2);
    // The window manager moved the keyboard to the right screen's Board before the
    // toolkit heard of it: the left one still counts as active.
    ASSERT_EQ(controller->activeSurface(), &surface(0));
    // Sent to the right panel although the left surface is the active one. The letter must land in
    // the model of the panel that received it, and the other query must stay empty.
    press(Qt::Key_D, QStringLiteral("d"), Qt::NoModifier, 1);
    EXPECT_EQ(model(1).query(), QStringLiteral("d"));
    EXPECT_EQ(model(0).query(), QString());
}

TEST_F(BoardControllerTest, TypingFiltersTheTilesAndNothingMatchingShowsTheEmptyState)
{
    buildMain(4);
    rename(2, QStringLiteral("Mail"));
    rename(3, QStringLiteral("Code"));
    makeController();
    controller->open();
    DesktopGridView &view = surface().gridView();
    EXPECT_TRUE(view.searchField()->showsPlaceholder());
    type(QStringLiteral("mai"));
    EXPECT_EQ(model().query(), QStringLiteral("mai"));
    EXPECT_EQ(view.searchField()->shownText(), QStringLiteral("mai"));
    ASSERT_EQ(grid().cardsInOrder().size(), 1);
    EXPECT_EQ(grid().cardsInOrder().first()->look().desktop.key, key(2));
    // The match is selected without an arrow key, which is what lets Return act directly after
    // typing.
    EXPECT_TRUE(grid().cardsInOrder().first()->look().selected);

    // One Backspace for each letter of "mai", so the next word starts from an empty query.
    for (int i = 0; i < 3; ++i)
        press(Qt::Key_Backspace);
    type(QStringLiteral("qxqxqx"));
    EXPECT_TRUE(model().results().isEmpty());
    // isHidden() reads the widget's own state and not that of its parents, so it tells which of
    // the two views was put away.
    EXPECT_TRUE(view.tileScroller()->isHidden());
    EXPECT_FALSE(view.emptyResults()->isHidden());
    // Six letters, six presses: the empty query brings back the scroller and all four tiles.
    for (int i = 0; i < 6; ++i)
        press(Qt::Key_Backspace);
    EXPECT_FALSE(view.tileScroller()->isHidden());
    EXPECT_EQ(grid().cardsInOrder().size(), 4);
}

TEST_F(BoardControllerTest, ReturnClosesTheBoardAndSwitchesToTheSelectedDesktop)
{
    // "mus" leaves "Music" as the match, so Return acts on desktop 3 without a move of the
    // selection.
    openSearching(3, QStringLiteral("Music"), QStringLiteral("mus"));
    press(Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_FALSE(controller->isVisible());
    EXPECT_EQ(closed, 1);
    // The Board is already hidden at this point; the switch is reported afterwards and has to be
    // awaited.
    ASSERT_TRUE(waitFor([&] { return !switchedTo.isEmpty(); }));
    EXPECT_EQ(switchedTo, QStringList{key(3)});
    // The signal carries the desktop's key and the engine its numeric id. Checking both shows that
    // the switch was made, and made once.
    EXPECT_EQ(engine->landed, QList<quint64>{3});
}

TEST_F(BoardControllerTest, EscapeClosesAndClosingAHiddenBoardRunsNoHook)
{
    buildMain(3);
    makeController();
    // Closing a Board that was never opened must not emit the signal, or listeners would react to
    // an opening that did not happen.
    controller->close();
    EXPECT_EQ(closed, 0);
    controller->open();
    press(Qt::Key_Escape);
    EXPECT_FALSE(controller->isVisible());
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(controller->surfaces().size(), 1); // hidden, kept for the next opening
}

TEST_F(BoardControllerTest, TheBoardShortcutTogglesTheBoard)
{
    buildMain(3);
    makeController();
    GlobalShortcuts shortcuts(*settings, nullptr);
    // A clock the test moves itself, so the time between two presses does not depend on how fast
    // the test runs.
    const auto clock = std::make_shared<fake::ManualClock>();
    HotkeyManager hotkeys({*settings, state->catalog(), shortcuts, SwitchActions::of(*state)}, nullptr, clock);
    int closedByHotkey = 0;
    controller->onClosedByHotkey = [&] { ++closedByHotkey; };
    // The hotkey manager reaches the Board through these callbacks alone, so each one has to be
    // set before the first press.
    hotkeys.openBoard = [this] { controller->open(); };
    hotkeys.closeBoard = [this] { controller->close(); };
    hotkeys.isBoardVisible = [this] { return controller->isVisible(); };
    hotkeys.onClosedByHotkey = [this] { controller->onClosedByHotkey(); };

    hotkeys.boardShortcutPressed();
    EXPECT_TRUE(controller->isVisible());
    // Puts time between the presses, so the second does not fall on the same instant as the first.
    clock->advance(1);
    hotkeys.boardShortcutPressed();
    EXPECT_FALSE(controller->isVisible());
    // The hook runs in addition to the closed signal, and once for the press that closed the
    // Board.
    EXPECT_EQ(closedByHotkey, 1);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(closed, 1);
}

TEST_F(BoardControllerTest, ClickingATileSwitchesAndClickingTheBackdropCloses)
{
    buildMain(4);
    makeController();
    controller->open();
    DesktopTileCard *second = grid().card(key(2));
    ASSERT_NE(second, nullptr);
    // The middle of the picture, so that the click counts as one on the tile and not on one of its
    // buttons.
    click(*second, second->pictureRect().center().toPoint());
    EXPECT_FALSE(controller->isVisible());
    ASSERT_TRUE(waitFor([&] { return !switchedTo.isEmpty(); }));
    EXPECT_EQ(switchedTo, QStringList{key(2)});

    controller->open();
    // A point near the corner of the grid view, away from the tiles.
    click(surface().gridView(), QPoint(5, 5));
    EXPECT_FALSE(controller->isVisible());
    // One closing from the switch and one from the backdrop.
    EXPECT_EQ(closed, 2);
}

TEST_F(BoardControllerTest, HoverButtonsActWithoutSwitching)
{
    buildMain(3);
    makeController();
    controller->open();
    std::optional<QString> askedToDelete;
    // Replaces the hook behind the delete button, so the click records a key and deletes nothing.
    controller->onDeleteDesktop = [&](const Desktop &desktop, BoardSurface &) { askedToDelete = desktop.key; };
    DesktopTileCard *tile = grid().card(key(2));
    // The buttons appear under the pointer, so the tile has to receive an enter event before they
    // can be clicked.
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QCoreApplication::sendEvent(tile, &enter);
    ASSERT_TRUE(tile->look().showsButtons);
    ASSERT_TRUE(tile->look().canDelete);
    EXPECT_TRUE(tile->look().showsPencil);
    click(*tile, tile->deleteButtonRect().center().toPoint());
    EXPECT_EQ(askedToDelete, key(2));
    click(*tile, tile->fullSizeButtonRect().center().toPoint());
    // The full-size button changes the model and leaves the Board open, and neither button may
    // count as a click on the tile.
    EXPECT_EQ(model().expandedKey(), key(2));
    EXPECT_TRUE(controller->isVisible());
    EXPECT_TRUE(switchedTo.isEmpty());
}

TEST_F(BoardControllerTest, RenamingFromTheKeyboardShowsTheFieldAndSaves)
{
    buildMain(3);
    makeController();
    controller->open();
    // Moves the selection from the first desktop to the second; Ctrl+Return then starts renaming
    // the selected one.
    press(Qt::Key_Right);
    press(Qt::Key_Return, QStringLiteral("\r"), Qt::ControlModifier);
    ASSERT_EQ(model().renamingKey(), key(2));
    EXPECT_TRUE(grid().card(key(2))->look().renaming);
    // While a rename runs, the same letters go to the tile's field instead of the search.
    type(QStringLiteral("Web"));
    EXPECT_EQ(grid().card(key(2))->look().renameLine.text(), QStringLiteral("Web"));
    // Return without Ctrl saves the name here. Outside a rename it would close the Board and
    // switch.
    press(Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_TRUE(controller->isVisible());
    EXPECT_EQ(state->catalog().desktopForKey(key(2))->displayName(), QStringLiteral("Web"));
}

TEST_F(BoardControllerTest, DropTargetHighlightsTheTileUnderThePointerAndHandsItOver)
{
    buildMain(3);
    makeController();
    // Before the Board is opened there is no selection to hand over, so the result is empty.
    EXPECT_EQ(controller->takeSelectionAndClose(), std::nullopt);
    controller->openForWindowDrag(QStringLiteral("Main"));
    ASSERT_TRUE(controller->isVisible());
    EXPECT_TRUE(model().dropMode());
    // The surface lets the mouse through during a window drag, so the pointer's position has to be
    // passed in with updateDropTarget().
    EXPECT_TRUE(surface().ignoresMouseEvents());
    EXPECT_FALSE(surface().gridView().dropHeader()->isHidden());
    const QRectF frame = model().tileWindowFrames().value(key(3));
    ASSERT_FALSE(frame.isEmpty());
    // The tile's frame is in window coordinates and the drop target in global ones, so the centre
    // is converted first.
    controller->updateDropTarget(surface().globalPoint(frame.center()));
    EXPECT_EQ(model().selectedKey(), key(3));
    const auto taken = controller->takeSelectionAndClose();
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->key, key(3));
    EXPECT_FALSE(controller->isVisible());
    // Taking the selection also ends drop mode, so the next ordinary opening does not inherit it.
    EXPECT_FALSE(model().dropMode());
}

TEST_F(BoardControllerTest, DescribesHowTheBoardOpens)
{
    buildMain(2);
    makeController();
    settings->setBoardModifierTap(false);
    EXPECT_EQ(controller->boardShortcutDescription(), QStringLiteral("the Board shortcut"));
}

TEST_F(BoardControllerTest, AClosedBoardFollowsNoChangeUntilItIsShownAgain)
{
    buildMain(4);
    makeController();
    controller->open();
    settle();
    controller->close();
    ASSERT_TRUE(waitFor([&] { return !controller->isVisible(); }));
    const auto namesListed = [this] {
        QStringList names;
        for (const Desktop &desktop : model().results())
            names.append(desktop.displayName());
        return names;
    };
    const QStringList before = namesListed();
    rename(3, QStringLiteral("Mail"));
    // Gives the rename time to arrive; without it the lists would match even if a closed Board did
    // follow changes.
    settle();
    EXPECT_EQ(namesListed(), before);

    controller->open();
    EXPECT_TRUE(namesListed().contains(QStringLiteral("Mail")));
    // Shown, it follows every change at once.
    rename(2, QStringLiteral("Code"));
    settle();
    EXPECT_TRUE(namesListed().contains(QStringLiteral("Code")));
}

} // namespace
} // namespace vorlune::app::test
