/*
 * Right-clicks desktop tiles on a Board and checks the context menu: its items for different
 * states of a desktop, linking with another display, the popover it opens and its colours. The
 * open helper replaces the grid's runMenu, so no menu waits for a user; the callback records
 * titles and submenus, then hands the live menu to chosen, which can trigger an item. Tests build
 * the desktops first, then call open, then rightClick, and read the record or the catalog after it
 * returns.
 */
#include "Vorlune/board/BoardTestSupport.h"

#include "Vorlune/board/BoardDeletePrompt.h"
#include "Vorlune/board/BoardSurface.h"
#include "Vorlune/board/BoardTileGrid.h"
#include "Vorlune/board/DesktopGridView.h"
#include "Vorlune/widgets/DesktopTileCard.h"
#include "Vorlune/board/FullSizeTile.h"
#include "Vorlune/board/BoardController.h"
#include "Vorlune/board/TileEditPopover.h"
#include "Vorlune/widgets/Palette.h"

#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QHelpEvent>
#include <QTextDocumentFragment>
#include <QToolTip>
#include <QMenu>
#include <QMessageBox>

namespace vorlune::app::test {
namespace {

class TileContextMenuTest : public BoardControllerFixture {
protected:
    // Needs desktops built beforehand. The callback stays installed for later menus, so chosen has
    // to be cleared when a later right click should only record.
    void open()
    {
        makeController();
        controller->open();
        grid().runMenu = [this](QMenu &menu, QPoint) {
            titles.clear();
            submenus.clear();
            for (QAction *action : menu.actions()) {
                if (action->isSeparator())
                    continue;
                titles << action->text();
                if (QMenu *sub = action->menu()) {
                    QStringList items;
                    // A separator is written as - and a disabled item gets (off) after its text,
                    // so one list comparison covers order, grouping and state.
                    for (QAction *item : sub->actions())
                        items << (item->isSeparator() ? QStringLiteral("-")
                                                      : item->text() + (item->isEnabled() ? "" : " (off)"));
                    submenus.insert(action->text(), items);
                }
            }
            // Runs last, when the record is complete and the menu still exists; the menu must not
            // be kept beyond this call.
            if (chosen)
                chosen(menu);
        };
    }

    // sendEvent delivers at once, so the record is ready when this returns. A missing tile ends
    // only this helper, not the calling test.
    void rightClick(const QString &desktopKey)
    {
        DesktopTileCard *tile = grid().card(desktopKey);
        ASSERT_NE(tile, nullptr);
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20), tile->mapToGlobal(QPoint(20, 20)));
        QCoreApplication::sendEvent(tile, &event);
    }

    // Searches depth first and returns the first match, a submenu's own title before its items.
    // Gives null when the text is absent; the callers trigger the result directly, so the item has
    // to be in the menu.
    static QAction *find(QMenu &menu, const QString &text)
    {
        for (QAction *action : menu.actions()) {
            if (action->text() == text)
                return action;
            if (action->menu())
                if (QAction *inner = find(*action->menu(), text))
                    return inner;
        }
        return nullptr;
    }

    QStringList titles;
    QMap<QString, QStringList> submenus;
    std::function<void(QMenu &)> chosen;
};

TEST_F(TileContextMenuTest, ItemsFollowTheDesktopsState)
{
    buildMain(3);
    rename(2, QStringLiteral("Mail"));
    open();
    // Desktop 1 is on screen and unnamed: there is nothing to switch to and no name to remove, and
    // the item reads Name… instead of Rename….
    rightClick(key(1));
    EXPECT_EQ(titles, (QStringList{"Show Full Size", "Name…", "Icon and Colour…", "Delete Desktop…"}));
    rightClick(key(2));
    EXPECT_EQ(titles, (QStringList{"Switch to This Desktop", "Show Full Size", "Rename…", "Icon and Colour…",
                                   "Hide from Indicators (Dim)", "Remove Name", "Delete Desktop…"}));

    chosen = [](QMenu &menu) { find(menu, QStringLiteral("Hide from Indicators (Dim)"))->trigger(); };
    rightClick(key(2));
    // Cleared, since the next menu no longer has the dim item and find would return null.
    chosen = {};
    EXPECT_TRUE(state->catalog().desktopForKey(key(2))->isDimmed());
    // The catalog changes at once, the tile when its look is updated, so the new title is checked
    // only after the tile shows the change.
    ASSERT_TRUE(waitFor([&] { return grid().card(key(2))->look().desktop.isDimmed(); }));
    rightClick(key(2));
    EXPECT_TRUE(titles.contains(QStringLiteral("Show in Indicators")));
}

// A colour or an icon alone stores a record but gives no name: such a desktop is still named, not renamed.
TEST_F(TileContextMenuTest, ADesktopWithOnlyAColourIsOfferedANameNotARename)
{
    buildMain(3);
    state->catalog().setColor(QStringLiteral("#E0574B"), key(3));
    rename(2, QStringLiteral("Mail"));
    open();
    ASSERT_TRUE(state->catalog().desktopForKey(key(3))->hasRecord());
    rightClick(key(3));
    EXPECT_TRUE(titles.contains(QStringLiteral("Name…")));
    EXPECT_FALSE(titles.contains(QStringLiteral("Rename…")));

    // Sends the tooltip event itself, so no hover delay is involved, and reads the tip back
    // through QToolTip. Markup is stripped so that plain words can be compared.
    const auto tipOver = [](QWidget &widget, QPointF at) {
        QHelpEvent help(QEvent::ToolTip, at.toPoint(), widget.mapToGlobal(at.toPoint()));
        QCoreApplication::sendEvent(&widget, &help);
        return QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText();
    };
    for (const auto &[id, tip] : {std::pair{quint64(3), "Name this desktop"}, std::pair{quint64(2), "Rename"}}) {
        SCOPED_TRACE(id);
        DesktopTileCard &tile = *grid().card(key(id));
        // The pencil belongs to a tile under the pointer, so an enter event must come before its
        // rectangle is used.
        QEnterEvent enter(QPointF(20, 20), QPointF(20, 20), tile.mapToGlobal(QPointF(20, 20)));
        QCoreApplication::sendEvent(&tile, &enter);
        ASSERT_TRUE(tile.look().showsPencil);
        EXPECT_EQ(tipOver(tile, tile.pencilButtonRect().center()), QLatin1String(tip));

        BoardSurface &surface = *controller->surfaces().first();
        surface.model().setExpandedKey(key(id));
        FullSizeTile &full = *surface.gridView().fullSizeLayer();
        EXPECT_EQ(tipOver(full, full.nameRect().center()), QLatin1String(tip));
        surface.model().setExpandedKey(std::nullopt);
    }
}

TEST_F(TileContextMenuTest, LinkSubmenuOffersTheOtherDisplaysDesktops)
{
    buildTwoDisplays(2, 2);
    open();
    rightClick(key(2));
    const QString label = QStringLiteral("Link with a desktop on Right");
    ASSERT_TRUE(submenus.contains(label)) << titles.join(", ").toStdString();
    EXPECT_EQ(submenus.value(label),
              (QStringList{"New desktop, linked to this one", "-", "Desktop 1", "Desktop 2"}));
    // Desktop 2 on the right display has the key of 102. The match is found in the submenu, as no
    // top-level item has that text.
    chosen = [](QMenu &menu) { find(menu, QStringLiteral("Desktop 2"))->trigger(); };
    rightClick(key(2));
    EXPECT_TRUE(logLines.contains(QStringLiteral("Vorlune link request: with(%1, %2) for Desktop 2")
                                      .arg(FakeWindowServer::displayB, key(102))));
    // Linking gives both desktops a new shared key, so key(2) is no longer the key of either.
    // spaceKey keeps the old value and serves to look up the new one.
    QMap<QString, QString> keyOfSpace;
    for (const Desktop &desktop : state->catalog().allDesktops())
        keyOfSpace.insert(desktop.spaceKey, desktop.key);
    EXPECT_TRUE(keyOfSpace.value(key(2)).startsWith(QStringLiteral("link:")));
    EXPECT_EQ(keyOfSpace.value(key(2)), keyOfSpace.value(key(102)));
    EXPECT_EQ(settings->displayLinkMode(), DisplayLinkMode::linked);
    EXPECT_EQ(toasts.size(), 1);
    EXPECT_TRUE(toasts.value(0).startsWith(QStringLiteral("Displays linked. Say “")));
}

TEST_F(TileContextMenuTest, LinkTargetsAreTheOtherDisplaysOfTheTileShownAsTheyAreNamed)
{
    fakes.useTwoDisplays(2, 2);
    // A single & in a Qt menu text marks a shortcut letter and would not be shown, so the name's &
    // is doubled in the label.
    fakes.displays.monitors[0].name = QStringLiteral("Left & Desk");
    build();
    open();
    // The Board of the left display showing the right display's desktops.
    controller->surfaces().first()->model().setScope(DisplayId{FakeWindowServer::displayB});
    settle();
    // The tile belongs to the right display, so the left one is offered, although the Board itself
    // is on the left.
    rightClick(key(102));
    const QString label = QStringLiteral("Link with a desktop on Left && Desk");
    ASSERT_TRUE(submenus.contains(label)) << titles.join(", ").toStdString();
    EXPECT_EQ(submenus.value(label), (QStringList{"New desktop, linked to this one", "-", "Desktop 1", "Desktop 2"}));
}

TEST_F(TileContextMenuTest, AnOpenMenuHoldsTheResultsStillAndIsLogged)
{
    buildMain(3);
    open();
    bool trackedWhileOpen = false;
    chosen = [&](QMenu &) {
        // The menu is still open inside the callback; events are run so that the start of tracking
        // can reach the model.
        QCoreApplication::processEvents();
        trackedWhileOpen = controller->surfaces().first()->model().menuTracking;
    };
    rightClick(key(1));
    QCoreApplication::processEvents();
    EXPECT_TRUE(trackedWhileOpen);
    EXPECT_FALSE(controller->surfaces().first()->model().menuTracking);
    EXPECT_TRUE(logLines.contains(QStringLiteral("Vorlune menu tracking began (board visible: 1)")));
    EXPECT_TRUE(logLines.contains(QStringLiteral("Vorlune menu tracking ended (board visible: 1)")));
}

TEST_F(TileContextMenuTest, IconAndColourOpensTheEditPopoverWhichEditsAtOnce)
{
    buildMain(3);
    rename(2, QStringLiteral("Mail"));
    open();
    chosen = [](QMenu &menu) { find(menu, QStringLiteral("Icon and Colour…"))->trigger(); };
    rightClick(key(2));
    TileEditPopover *popover = grid().editPopover();
    ASSERT_NE(popover, nullptr);
    EXPECT_TRUE(popover->isVisible());

    popover->pickColor(Palette::boardSwatches().first());
    auto edited = state->catalog().desktopForKey(key(2));
    ASSERT_TRUE(edited->record);
    EXPECT_EQ(edited->record->color, QStringLiteral("#E0574B"));

    // Split at commas, with spaces trimmed and empty parts dropped: this gives work and home.
    popover->commitAliases(QStringLiteral("work,, home"));
    EXPECT_EQ(state->catalog().desktopForKey(key(2))->record->aliases, (QStringList{"work", "home"}));
    EXPECT_FALSE(popover->aliasError());
    // Eleven aliases are refused as a whole: the error is set and the two stored ones stay.
    popover->commitAliases(QStringLiteral("a,b,c,d,e,f,g,h,i,j,k"));
    EXPECT_TRUE(popover->aliasError());
    EXPECT_EQ(state->catalog().desktopForKey(key(2))->record->aliases, (QStringList{"work", "home"}));

    // Renaming takes over from editing: the model swaps one key for the other, and the popover is
    // gone once events have run, so its pointer must not be used after that.
    popover->startRename();
    EXPECT_EQ(controller->surfaces().first()->model().editingKey(), std::nullopt);
    EXPECT_EQ(controller->surfaces().first()->model().renamingKey(), key(2));
    QCoreApplication::processEvents();
    EXPECT_EQ(grid().editPopover(), nullptr);
}

// Everything the Board opens wears its dark look: no widget of a menu, popover or
// prompt falls back to the light default palette.
TEST_F(TileContextMenuTest, NoMenuPopoverOrPromptOfTheBoardKeepsTheLightPalette)
{
    // Lists the widgets and roles that look light, the root included. Lightness runs from 0 to
    // 255: a background above 128 or text below 128 is reported, and exactly 128 passes both.
    const auto lightParts = [](QWidget &root) {
        QStringList light;
        QList<QWidget *> widgets = root.findChildren<QWidget *>();
        widgets.prepend(&root);
        for (QWidget *widget : std::as_const(widgets)) {
            const QPalette &palette = widget->palette();
            for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button}) {
                if (palette.color(role).lightness() > 128)
                    light << QString::fromLatin1(widget->metaObject()->className()) + u' ' + QString::number(role);
            }
            for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
                if (palette.color(role).lightness() < 128)
                    light << QString::fromLatin1(widget->metaObject()->className()) + u' ' + QString::number(role);
            }
        }
        return light;
    };
    buildTwoDisplays(3, 2);
    rename(2, QStringLiteral("Mail"));
    open();
    QStringList menuParts;
    chosen = [&](QMenu &menu) { menuParts = lightParts(menu); };
    rightClick(key(2));
    chosen = {};
    ASSERT_FALSE(titles.isEmpty());
    EXPECT_TRUE(submenus.size() > 0) << "the link submenus were not checked";
    EXPECT_EQ(menuParts, QStringList{}) << "context menu";

    BoardSurface &surface = *controller->surfaces().first();
    surface.model().setEditingKey(key(2));
    ASSERT_NE(grid().editPopover(), nullptr);
    EXPECT_EQ(lightParts(*grid().editPopover()), QStringList{}) << "edit popover";
    surface.model().setEditingKey(std::nullopt);

    surface.model().setSettingsOpen(true);
    ASSERT_NE(surface.gridView().settingsPopover(), nullptr);
    EXPECT_EQ(lightParts(*surface.gridView().settingsPopover()), QStringList{}) << "settings popover";
    surface.model().setSettingsOpen(false);

    const BoardAlert alert{QStringLiteral("Delete “Mail”?"), QStringLiteral("Its windows move."),
                           QStringLiteral("Delete Desktop")};
    const std::unique_ptr<QMessageBox> prompt = BoardDeletePrompt::promptBox(alert);
    EXPECT_EQ(lightParts(*prompt), QStringList{}) << "delete prompt";
    // A prompt has no frame buttons it cannot use.
    EXPECT_FALSE(prompt->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
}

} // namespace
} // namespace vorlune::app::test
