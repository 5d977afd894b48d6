/*
 * Tests the bar at the bottom of the board and what is worked beside it: the full-size tile and
 * the settings popover. A test sets up desktops on the fake window server, opens the board through
 * its controller, and then sends real mouse and key events or changes the surface's model. Results
 * are read from the widgets, the settings and the log. What the bar offers follows from the
 * catalog and the window counts, so those have to be in place before it is asked.
 */
#include "Vorlune/board/BoardTestSupport.h"

#include "Vorlune/board/BoardBottomBar.h"
#include "Vorlune/board/BoardSettingsPopover.h"
#include "Vorlune/board/BoardSurface.h"
#include "Vorlune/board/DesktopCreator.h"
#include "Vorlune/board/DesktopGridView.h"
#include "Vorlune/board/FullSizeTile.h"
#include "Vorlune/board/BoardController.h"

#include "platform/fake/ManualClock.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QSlider>

namespace vorlune::app::test {
namespace {

class BoardBottomBarTest : public BoardControllerFixture {
protected:
    void open()
    {
        // A fixed screen size, set before the controller is made, keeps the board's layout the
        // same on any machine.
        fakes.displays.monitors.first().frame = QRect(0, 0, 1600, 900);
        makeController();
        controller->open();
    }

    BoardBottomBar &bar() const { return *surface().gridView().bottomBar(); }

    // Keys in the order the bar gives them, which matters: the current desktop has to come last.
    QStringList emptyKeys() const
    {
        QStringList keys;
        for (const Desktop &desktop : bar().emptyDesktops())
            keys << desktop.key;
        return keys;
    }
};

TEST_F(BoardBottomBarTest, EmptyDesktopsLeaveEachDisplayItsCurrentDesktop)
{
    buildMain(3);
    // The server changes first and the catalog is refreshed after it, so that the board opens
    // knowing desktop 2 is the current one.
    fakes.server->setCurrentSpace(QStringLiteral("Main"), 2);
    state->catalog().refresh();
    open();
    QMap<QString, int> windows;
    // nullopt means not counted yet, which is not the same as zero: a desktop whose windows are
    // unknown must not be offered for deletion.
    bar().windowCount = [&](const QString &spaceKey) -> std::optional<int> {
        if (!windows.contains(spaceKey))
            return std::nullopt;
        return windows.value(spaceKey);
    };
    EXPECT_TRUE(emptyKeys().isEmpty()); // nothing counted yet
    windows = {{key(1), 0}, {key(2), 0}, {key(3), 0}};
    // All three are empty, but a display has to keep one desktop, so the current one, 2, is held
    // back.
    EXPECT_EQ(emptyKeys(), (QStringList{key(1), key(3)}));
    // With a desktop that keeps its windows, the current one may go too; it comes last.
    windows[key(1)] = 2;
    EXPECT_EQ(emptyKeys(), (QStringList{key(3), key(2)}));
    bar().refresh();
    EXPECT_FALSE(bar().deleteChip()->isHidden());
    EXPECT_EQ(bar().deleteChipText(), QStringLiteral("Delete 2 Empty Desktops"));
}

TEST_F(BoardBottomBarTest, TheAddChipHidesOnAFullDisplay)
{
    // Only user desktops count against the window manager's cap.
    constexpr int cap = DesktopCreator::cap;
    // Tried one below the cap, where the chip must show, and at the cap, where it must hide.
    for (const int count : {cap - 1, cap}) {
        SCOPED_TRACE(count);
        // One desktop more than `count`, because the first becomes a fullscreen space below. At
        // the cap that makes cap + 1 spaces with cap user desktops, so counting every space would
        // hide the chip too early on the first pass.
        buildMain(count + 1);
        fakes.server->displays[0].spaces[0].kind = SpaceKind::fullscreen;
        open();
        EXPECT_EQ(bar().addChip()->isHidden(), count == cap);
        // The controller goes before the state it works on, and both go before the next pass
        // builds new ones.
        controller.reset();
        state.reset();
    }
}

TEST_F(BoardBottomBarTest, TheDeleteChipCountsTheWindowsTheWindowManagerReports)
{
    buildMain(3);
    // A window on desktop 1 and one on every desktop, which empties none.
    fakes.server->addWindow(fake::FakeWindow::on({1}, 5, "App", QRectF(0, 0, 400, 300), 0, 10));
    fakes.server->addWindow(fake::FakeWindow::on({1, 2, 3}, 5, "App", QRectF(0, 0, 400, 300), 0, 11));
    open();
    // Desktop 1 is kept by its own window. The window on all three desktops would still be on
    // another one after a deletion, so 2 and 3 count as empty.
    EXPECT_EQ(emptyKeys(), (QStringList{key(2), key(3)}));
    EXPECT_FALSE(bar().deleteChip()->isHidden());
    EXPECT_EQ(bar().deleteChipText(), QStringLiteral("Delete 2 Empty Desktops"));
}

TEST_F(BoardBottomBarTest, TipsHideForAFullSizeTileAndInDropMode)
{
    buildMain(3);
    // A window on each desktop, so none is empty and no delete chip takes part in the layout.
    for (quint64 space = 1; space <= 3; ++space)
        fakes.server->addWindow(fake::FakeWindow::on({space}, 5, "App", QRectF(0, 0, 400, 300), 0, quint32(10 + space)));
    open();
    EXPECT_FALSE(bar().tips()->isHidden());
    surface().model().setExpandedKey(key(1));
    EXPECT_TRUE(bar().tips()->isHidden());
    EXPECT_FALSE(bar().addChip()->isHidden());
    controller->close();
    controller->openForWindowDrag(QStringLiteral("Main"));
    EXPECT_TRUE(bar().tips()->isHidden());
    // isHidden tells only of a widget hidden itself, not of one inside a hidden parent, so drop
    // mode is checked on the parent that holds the chips.
    EXPECT_TRUE(bar().addChip()->parentWidget()->isHidden());
}

TEST_F(BoardBottomBarTest, TheLinkSwitchTurnsLinkingOnAndOff)
{
    buildTwoDisplays(2, 2);
    linkMailDesktops();
    // The switch has to start in the off position, and settle lets the change arrive before the
    // board opens.
    settings->setDisplayLinkMode(DisplayLinkMode::independent);
    settle();
    open();
    ASSERT_FALSE(bar().linkChip()->isHidden());
    // With a clock moved by hand the knob stands still between two checks, so positions halfway
    // can be compared exactly.
    const auto clock = std::make_shared<fake::ManualClock>();
    bar().setClock(clock);
    EXPECT_EQ(bar().knobPosition(), 0);
    QMouseEvent down(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QCoreApplication::sendEvent(bar().linkChip(), &down);
    QCoreApplication::sendEvent(bar().linkChip(), &up);
    EXPECT_EQ(settings->displayLinkMode(), DisplayLinkMode::linked);
    EXPECT_TRUE(logLines.contains(QStringLiteral("Vorlune link: Board switch on")));

    // The knob eases across instead of jumping, and back when the mode changes back midway.
    EXPECT_EQ(bar().knobPosition(), 0);
    clock->advance(BoardBottomBar::knobDuration / 2);
    const double midway = bar().knobPosition();
    // At half the time the knob is past the middle, so it starts fast and slows down; at an even
    // speed it would be at 0.5.
    EXPECT_GT(midway, 0.5);
    EXPECT_LT(midway, 1);
    settings->setDisplayLinkMode(DisplayLinkMode::independent);
    settle();
    // Turning back starts from where the knob is, not from the end it was heading for, so it does
    // not jump.
    EXPECT_DOUBLE_EQ(bar().knobPosition(), midway);
    // A little over the full time, so that rounding cannot leave the knob just short of its end.
    clock->advance(BoardBottomBar::knobDuration * 1.01);
    EXPECT_EQ(bar().knobPosition(), 0);
    settings->setDisplayLinkMode(DisplayLinkMode::linked);
    settle();
    clock->advance(1);
    EXPECT_EQ(bar().knobPosition(), 1);
}

TEST_F(BoardBottomBarTest, SpaceShowsTheSelectedDesktopFullSizeAndItsPictureSwitches)
{
    buildMain(3);
    rename(2, QStringLiteral("Mail"));
    open();
    FullSizeTile &layer = *surface().gridView().fullSizeLayer();
    EXPECT_TRUE(layer.isHidden());
    surface().model().setSelectedKey(key(2));
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(&surface().panel(), &space);
    ASSERT_FALSE(layer.isHidden());
    ASSERT_TRUE(layer.desktop());
    EXPECT_EQ(layer.desktop()->key, key(2));
    // Saves a picture of the panel when the variable names a file, for looking at by eye; no check
    // depends on it.
    if (const QString path = qEnvironmentVariable("VORLUNE_FULLSIZE_SNAPSHOT"); !path.isEmpty())
        surface().panel().grab().save(path);

    // A click on the name starts a rename; on the backdrop the tile goes away.
    auto click = [&](QPointF at) {
        QMouseEvent down(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent up(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&layer, &down);
        QCoreApplication::sendEvent(&layer, &up);
    };
    click(layer.nameRect().center());
    EXPECT_EQ(surface().model().renamingKey(), key(2));
    // Ends the rename first, so that the next click meets the tile in its plain state.
    surface().model().setRenamingKey(std::nullopt);
    click(QPointF(5, 5));
    EXPECT_FALSE(layer.desktop()); // fading out, clicks already pass through
    EXPECT_TRUE(layer.testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(controller->isVisible());

    // The selection outlives the closed tile, so the same key brings desktop 2 back, even while
    // the tile may still be fading out.
    QCoreApplication::sendEvent(&surface().panel(), &space);
    ASSERT_FALSE(layer.isHidden());
    click(layer.pictureRect().center());
    // A click on the picture goes to that desktop and so closes the whole board, unlike one on the
    // backdrop, which closes just the tile.
    EXPECT_FALSE(controller->isVisible());
}

TEST_F(BoardBottomBarTest, AClickOnTheFullSizeColumnOutsideItsPictureAndNameCollapsesIt)
{
    buildMain(2);
    open();
    FullSizeTile &layer = *surface().gridView().fullSizeLayer();
    // The tile has to be expanded before its rectangles are read, as they are laid out for the
    // desktop it shows.
    const QRectF name = [&] {
        surface().model().setExpandedKey(key(1));
        return layer.nameRect();
    }();
    const QRectF picture = layer.pictureRect();
    // The points are worked out from the tile's own rectangles: halfway between name and picture,
    // 5 inside the picture's right edge at the height of the name, and 20 below the picture.
    const QList<std::pair<const char *, QPointF>> places{
        {"between the header and the picture", QPointF(picture.center().x(), (name.bottom() + picture.top()) / 2)},
        {"beside the name", QPointF(picture.right() - 5, name.center().y())},
        {"on the tips row", QPointF(picture.center().x(), picture.bottom() + 20)},
    };
    for (const auto &[where, at] : places) {
        SCOPED_TRACE(where);
        // The click of the pass before collapsed the tile, so each place starts by expanding it
        // again.
        surface().model().setExpandedKey(key(1));
        ASSERT_FALSE(layer.isHidden());
        QMouseEvent down(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent up(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&layer, &down);
        QCoreApplication::sendEvent(&layer, &up);
        EXPECT_FALSE(layer.desktop());
        // A point that hit the name by mistake would start a rename, and one that hit the picture
        // would close the board; both are ruled out here.
        EXPECT_FALSE(surface().model().renamingKey());
        EXPECT_TRUE(controller->isVisible());
    }
}

TEST_F(BoardBottomBarTest, TheGearOpensTheBoardSettingsWhichChangeThisDisplaysLook)
{
    // Two displays, so that a look of one display's own can be told from the look they share.
    buildTwoDisplays(2, 2);
    open();
    DesktopGridView &view = surface().gridView();
    QMouseEvent down(QEvent::MouseButtonPress, QPointF(20, 20), QPointF(20, 20), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(20, 20), QPointF(20, 20), Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QCoreApplication::sendEvent(view.settingsButton(), &down);
    QCoreApplication::sendEvent(view.settingsButton(), &up);
    EXPECT_TRUE(surface().model().settingsOpen());
    auto *popover = qobject_cast<BoardSettingsPopover *>(view.settingsPopover());
    ASSERT_NE(popover, nullptr);
    EXPECT_EQ(view.screenName(), QStringLiteral("Left"));

    // From the shared width of 196, two steps make 196 + 2 * 8 = 212. The change is stored for
    // this display alone, so the shared width stays at 196.
    popover->tileSizeSlider()->setValue(popover->tileSizeSlider()->value() + 2); // two steps of 8
    const auto own = settings->boardPerDisplay().value(FakeWindowServer::displayA);
    EXPECT_EQ(own.tileWidth, 212);
    EXPECT_EQ(settings->globalBoardAppearance().tileWidth, 196);
    popover->resetAppearanceToDefault();
    // A reset removes the display's own entry instead of writing the default into it, so the
    // display follows the shared look again.
    EXPECT_TRUE(settings->boardPerDisplay().isEmpty());

    bool settingsShown = false;
    controller->openSettingsWindow = [&] { settingsShown = true; };
    // Leaving for the settings window has to close both the popover and the board, or the board
    // would still be open with the window shown.
    popover->onAllSettings();
    EXPECT_TRUE(settingsShown);
    EXPECT_FALSE(controller->isVisible());
    EXPECT_FALSE(surface().model().settingsOpen());
}

} // namespace
} // namespace vorlune::app::test
