#include "Vorlune/board/BoardTestSupport.h"

#include "Vorlune/board/BoardSurface.h"
#include "Vorlune/board/BoardTileGrid.h"
#include "Vorlune/board/DesktopGridView.h"
#include "Vorlune/board/DesktopTileCard.h"
#include "Vorlune/board/QuickSwitcherController.h"

#include <QContextMenuEvent>
#include <QMenu>

namespace vorlune::app::test {
namespace {

class TileContextMenuTest : public BoardTest {
protected:
    void open()
    {
        controller = std::make_unique<QuickSwitcherController>(*state, fakes.displays);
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
                    for (QAction *item : sub->actions())
                        items << (item->isSeparator() ? QStringLiteral("-")
                                                      : item->text() + (item->isEnabled() ? "" : " (off)"));
                    submenus.insert(action->text(), items);
                }
            }
            if (chosen)
                chosen(menu);
        };
    }

    void TearDown() override
    {
        controller.reset();
        BoardTest::TearDown();
    }

    BoardTileGrid &grid() const { return *controller->surfaces().first()->gridView().tileGrid(); }

    void rightClick(const QString &desktopKey)
    {
        DesktopTileCard *tile = grid().card(desktopKey);
        ASSERT_NE(tile, nullptr);
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20), tile->mapToGlobal(QPoint(20, 20)));
        QCoreApplication::sendEvent(tile, &event);
    }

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

    std::unique_ptr<QuickSwitcherController> controller;
    QStringList titles;
    QMap<QString, QStringList> submenus;
    std::function<void(QMenu &)> chosen;
};

TEST_F(TileContextMenuTest, ItemsFollowTheDesktopsState)
{
    buildMain(3);
    rename(2, QStringLiteral("Mail"));
    open();
    rightClick(key(1));
    EXPECT_EQ(titles, (QStringList{"Show Full Size", "Name…", "Icon and Colour…", "Delete Desktop…"}));
    rightClick(key(2));
    EXPECT_EQ(titles, (QStringList{"Switch to This Desktop", "Show Full Size", "Rename…", "Icon and Colour…",
                                   "Hide from Indicators (Dim)", "Remove Name", "Delete Desktop…"}));

    chosen = [](QMenu &menu) { find(menu, QStringLiteral("Hide from Indicators (Dim)"))->trigger(); };
    rightClick(key(2));
    chosen = {};
    EXPECT_TRUE(state->catalog().desktopForKey(key(2))->isDimmed());
    ASSERT_TRUE(waitFor([&] { return grid().card(key(2))->look().desktop.isDimmed(); }));
    rightClick(key(2));
    EXPECT_TRUE(titles.contains(QStringLiteral("Show in Indicators")));
}

TEST_F(TileContextMenuTest, LinkSubmenuOffersTheOtherDisplaysDesktops)
{
    buildTwoDisplays(2, 2);
    open();
    QStringList toasts;
    controller->showToast = [&](const QString &text, double) { toasts << text; };
    rightClick(key(2));
    const QString label = QStringLiteral("Link with a desktop on Right");
    ASSERT_TRUE(submenus.contains(label)) << titles.join(", ").toStdString();
    EXPECT_EQ(submenus.value(label),
              (QStringList{"New desktop, linked to this one", "-", "Desktop 1", "Desktop 2"}));
    chosen = [](QMenu &menu) { find(menu, QStringLiteral("Desktop 2"))->trigger(); };
    rightClick(key(2));
    EXPECT_TRUE(logLines.contains(QStringLiteral("Vorlune link request: with(%1, %2) for Desktop 2")
                                      .arg(FakeWindowServer::displayB, key(102))));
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
    fakes.displays.monitors[0].name = QStringLiteral("Left & Desk");
    build();
    open();
    // The Board of the left display showing the right display's desktops.
    controller->surfaces().first()->model().setScope(DisplayId{FakeWindowServer::displayB});
    settle();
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

} // namespace
} // namespace vorlune::app::test

#include "Vorlune/board/TileEditPopover.h"

#include "Vorlune/widgets/IconPicker.h"

#include <QLineEdit>
#include <QListWidget>
#include <QApplication>
#include <QLabel>
#include <QPushButton>

namespace vorlune::app::test {
namespace {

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

    popover->pickColor(TileEditPopover::swatchColors().first());
    auto edited = state->catalog().desktopForKey(key(2));
    ASSERT_TRUE(edited->record);
    EXPECT_EQ(edited->record->color, QStringLiteral("#E0574B"));

    popover->commitAliases(QStringLiteral("work,, home"));
    EXPECT_EQ(state->catalog().desktopForKey(key(2))->record->aliases, (QStringList{"work", "home"}));
    EXPECT_FALSE(popover->aliasError());
    popover->commitAliases(QStringLiteral("a,b,c,d,e,f,g,h,i,j,k"));
    EXPECT_TRUE(popover->aliasError());
    EXPECT_EQ(state->catalog().desktopForKey(key(2))->record->aliases, (QStringList{"work", "home"}));

    popover->startRename();
    EXPECT_EQ(controller->surfaces().first()->model().editingKey(), std::nullopt);
    EXPECT_EQ(controller->surfaces().first()->model().renamingKey(), key(2));
    QCoreApplication::processEvents();
    EXPECT_EQ(grid().editPopover(), nullptr);
}

TEST_F(TileContextMenuTest, AnIconPickedForAnUnnamedDesktopShowsAtOnceAndItKeepsItsLabel)
{
    buildMain(3);
    open();
    const QString label = state->catalog().desktopForKey(key(3))->displayName();
    chosen = [](QMenu &menu) { find(menu, QStringLiteral("Icon and Colour…"))->trigger(); };
    rightClick(key(3));
    TileEditPopover *popover = grid().editPopover();
    ASSERT_NE(popover, nullptr);
    ASSERT_NE(popover->iconPicker(), nullptr);
    EXPECT_EQ(popover->iconPicker()->selected(), std::nullopt);

    popover->iconPicker()->searchField()->setText(QStringLiteral("music"));
    emit popover->iconPicker()->grid()->itemActivated(popover->iconPicker()->grid()->item(0));
    const Desktop edited = *state->catalog().desktopForKey(key(3));
    EXPECT_EQ(edited.record->icon, QStringLiteral("music.note"));
    EXPECT_EQ(edited.displayName(), label);
    EXPECT_EQ(popover->iconPicker()->selected(), QStringLiteral("music.note"));
    EXPECT_TRUE(popover->isVisible());

    popover->pickColor(TileEditPopover::swatchColors().first());
    EXPECT_EQ(state->catalog().desktopForKey(key(3))->record->color, QStringLiteral("#E0574B"));
    popover->pickIcon(std::nullopt);
    EXPECT_EQ(state->catalog().desktopForKey(key(3))->record->icon, std::nullopt);
}

TEST_F(TileContextMenuTest, TheEditPopoverShowsNamesAsTypedAndTakesAnyColourInPlace)
{
    buildMain(3);
    rename(2, QStringLiteral("<b>Mail</b> & Co"));
    open();
    chosen = [](QMenu &menu) { find(menu, QStringLiteral("Icon and Colour…"))->trigger(); };
    rightClick(key(2));
    TileEditPopover *popover = grid().editPopover();
    ASSERT_NE(popover, nullptr);
    for (QLabel *label : popover->findChildren<QLabel *>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();

    QPushButton *anyColour = nullptr;
    for (QPushButton *button : popover->findChildren<QPushButton *>())
        if (button->toolTip() == QStringLiteral("Any colour"))
            anyColour = button;
    ASSERT_NE(anyColour, nullptr);
    anyColour->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(popover->isVisible());
    EXPECT_TRUE(popover->anyColourField()->isVisible());
    for (QWidget *window : QApplication::topLevelWidgets())
        EXPECT_FALSE(window->isVisible() && window != popover && window != &controller->surfaces().first()->panel())
            << window->metaObject()->className();

    EXPECT_FALSE(popover->pickAnyColor(QStringLiteral("teal-ish")));
    EXPECT_TRUE(popover->aliasError());
    EXPECT_TRUE(popover->pickAnyColor(QStringLiteral(" #3fa34d ")));
    EXPECT_FALSE(popover->aliasError());
    EXPECT_EQ(state->catalog().desktopForKey(key(2))->record->color, QStringLiteral("#3FA34D"));
}

} // namespace
} // namespace vorlune::app::test
