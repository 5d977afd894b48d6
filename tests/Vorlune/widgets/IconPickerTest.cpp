/*
 * Works the icon picker as a user would, through its search field, grid and button, and checks the
 * symbols listed and the choice handed to onPick. Changing the text replaces the results, and an
 * empty text brings back the default set. Expected lists come from SymbolSearch itself, so the
 * tests check that the picker passes its results on in the same order.
 */
#include <gtest/gtest.h>

#include "Vorlune/widgets/IconPicker.h"
#include "core/catalog/SymbolSearch.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QCoreApplication>
#include <QKeyEvent>

namespace vorlune::app {
namespace {

// An empty optional in the list is a pick of no icon, which is different from no pick having been
// made.
struct Picks {
    QList<std::optional<QString>> received;
};

// Sends the press and the release straight to the given widget, so it need not have the focus.
void press(QWidget *widget, Qt::Key key)
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &up);
}

TEST(IconPickerTest, OpensWithTheThirtyDefaultsAndTheCurrentSymbolMarked)
{
    IconPicker picker(QStringLiteral("briefcase"));
    EXPECT_EQ(picker.results(), SymbolSearch::defaultSymbols());
    EXPECT_EQ(picker.results().size(), 30);
    ASSERT_NE(picker.grid()->currentItem(), nullptr);
    EXPECT_EQ(picker.grid()->currentItem()->data(Qt::UserRole).toString(), QStringLiteral("briefcase"));
    EXPECT_EQ(picker.grid()->item(1)->toolTip(), QStringLiteral("briefcase"));
    EXPECT_TRUE(picker.searchField()->text().isEmpty());
    EXPECT_EQ(picker.searchField()->placeholderText(), QStringLiteral("Search icons (try \"home\", \"code\", \"music\")"));
    // isHidden also works here, where the picker is never shown; isVisible would be false for the
    // label in any case.
    EXPECT_TRUE(picker.noMatchLabel()->isHidden());
}

TEST(IconPickerTest, EachKeystrokeSearchesAndClearingBringsTheDefaultsBack)
{
    IconPicker picker(std::nullopt);
    picker.show();
    picker.searchField()->setText(QStringLiteral("mu"));
    // The second text replaces the first before the results are read, so nothing found for "mu"
    // may remain.
    picker.searchField()->setText(QStringLiteral("music"));
    EXPECT_EQ(picker.results(), SymbolSearch::search(u"music", IconPicker::resultLimit));
    EXPECT_EQ(picker.results().front(), QStringLiteral("music.note"));
    // A search marks no item, even though there are results.
    EXPECT_EQ(picker.grid()->currentItem(), nullptr);

    picker.searchField()->setText(QStringLiteral("zzqx"));
    EXPECT_TRUE(picker.results().isEmpty());
    EXPECT_FALSE(picker.noMatchLabel()->isHidden());
    // Removing the icon must stay possible when the search finds nothing.
    EXPECT_TRUE(picker.noIconButton()->isEnabled());

    picker.searchField()->clear();
    EXPECT_EQ(picker.results(), SymbolSearch::defaultSymbols());
    EXPECT_TRUE(picker.noMatchLabel()->isHidden());
}

TEST(IconPickerTest, PicksWithTheKeyboardAloneAndNoIconHandsOverNothing)
{
    IconPicker picker(std::nullopt);
    Picks picks;
    picker.onPick = [&](const std::optional<QString> &symbol) { picks.received << symbol; };
    picker.show();
    picker.searchField()->setText(QStringLiteral("code"));
    // Down moves from the field into the grid at row 0. Right then goes to row 1 and Return picks
    // it, which is why index 1 of the search is expected below.
    press(picker.searchField(), Qt::Key_Down);
    EXPECT_EQ(picker.grid()->currentRow(), 0);
    press(picker.grid(), Qt::Key_Right);
    press(picker.grid(), Qt::Key_Return);
    ASSERT_EQ(picks.received.size(), 1);
    EXPECT_EQ(picks.received.front(), SymbolSearch::search(u"code", IconPicker::resultLimit).at(1));

    // The button reports through the same callback and adds a second entry without a symbol.
    picker.noIconButton()->click();
    ASSERT_EQ(picks.received.size(), 2);
    EXPECT_EQ(picks.received.back(), std::nullopt);
}

TEST(IconPickerTest, TheGridFitsEightColumnsWithoutScrollingSideways)
{
    IconPicker picker(std::nullopt);
    picker.show();
    EXPECT_EQ(picker.width(), 360);
    EXPECT_EQ(picker.grid()->height(), 200);
    // Items 0 to 7 have to share the first row and item 8 has to start the next one, which makes
    // exactly eight columns. The picker is shown first so that the grid is laid out at its real
    // width.
    const QRect first = picker.grid()->visualItemRect(picker.grid()->item(0));
    const QRect eighth = picker.grid()->visualItemRect(picker.grid()->item(7));
    const QRect ninth = picker.grid()->visualItemRect(picker.grid()->item(8));
    EXPECT_EQ(first.top(), eighth.top());
    EXPECT_GT(ninth.top(), first.top());
}

} // namespace
} // namespace vorlune::app
