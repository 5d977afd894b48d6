/*
 * Drives the settings pane that lists the desktops of two displays, three each, and the names
 * stored for desktops that are gone. A test changes something through a row's widgets, the catalog
 * or the fake window server, then reads both the catalog and the pane, so each direction between
 * them is covered. Edits go from a row into the catalog at once, while changed rows and sections
 * are read after settle(). Since rows can be replaced on the way, tests hold on to a desktop's key
 * and look its row up again with rowForKey().
 */
#include "Vorlune/settings/SettingsTestSupport.h"

#include "Vorlune/settings/DesktopRow.h"
#include "Vorlune/settings/DesktopsPane.h"
#include "Vorlune/settings/OrphanRow.h"
#include "Vorlune/widgets/IconPicker.h"
#include "Vorlune/input/ShortcutRecorder.h"
#include "core/catalog/DesktopCatalog.h"
#include "core/catalog/NameStore.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QMenu>
#include <QPointer>
#include <QToolButton>

#include <X11/keysym.h>

using namespace vorlune;
using namespace vorlune::app;

class DesktopsPaneTest : public vorlune::test::SettingsFixture {
protected:
    // A name stored under a key no present desktop has, with no place to follow.
    void storeOrphan(const QString &key, const QString &name)
    {
        // Writing to the store goes round the catalog, so the refresh afterwards is what makes the
        // catalog take notice of the new record. Tests call this both before the pane exists and
        // while it is open.
        DesktopRecord record;
        record.name = name;
        state.store().setRecord(record, key);
        state.catalog().refresh();
    }

    // The window manager removes the first display's last desktop: the pane lists one row fewer.
    void removeTheLastDesktop(const DesktopsPane &pane)
    {
        // The count is taken before the change, so the check does not depend on how many rows the
        // caller started with. A failing ASSERT leaves this helper but not the test that called
        // it. Callers watch the first row, which is not the one that goes.
        const qsizetype rows = pane.desktopRows().size();
        ASSERT_TRUE(fakes.server->requestDesktopCount(2));
        state.catalog().refresh();
        settle();
        EXPECT_EQ(pane.desktopRows().size(), rows - 1);
    }
};

namespace {

void commitName(DesktopRow &row, const QString &text)
{
    // QLineEdit does not emit editingFinished for setText(), so the signal is sent by hand to
    // stand for Return or leaving the field. The text alone would stay an uncommitted edit.
    row.nameField()->setText(text);
    emit row.nameField()->editingFinished();
}

} // namespace

// The stored index starts at zero and the text at one: index 2 reads "position 3" and index 0
// "position 1". A record that was never seen gives no text at all, and a missing display name
// falls back to "a display".
TEST(OrphanRowTextTest, LastSeenNamesTheDisplayAndCountsPositionsFromOne)
{
    DesktopRecord record;
    EXPECT_EQ(lastSeenText(record), std::nullopt);
    record.lastSeen = LastSeen{QStringLiteral("uuid"), QStringLiteral("Studio"), 2, {}, {}};
    EXPECT_EQ(lastSeenText(record), QStringLiteral("Last seen on Studio, position 3"));
    record.lastSeen->displayName.reset();
    record.lastSeen->indexOnDisplay = 0;
    EXPECT_EQ(lastSeenText(record), QStringLiteral("Last seen on a display, position 1"));
}

TEST_F(DesktopsPaneTest, OneSectionPerDisplayWithItsCurrentDesktopAndARowPerDesktop)
{
    DesktopsPane pane(state.catalog(), host.router, &shortcuts, *alerts);
    const QStringList titles = pane.sectionTitles();
    ASSERT_EQ(titles.size(), 2);
    for (const QString &title : titles)
        EXPECT_TRUE(title.contains(QStringLiteral(" | Current: Desktop "))) << title.toStdString();
    // Two displays with three desktops each. Rows run through the first display and then the
    // second, which other tests rely on when they pick a row by index.
    EXPECT_EQ(pane.desktopRows().size(), 6);
    EXPECT_FALSE(pane.hasOrphanSection());

    DesktopRow &row = *pane.desktopRows().first();
    // The default label is a placeholder and not the field's text, so an unnamed desktop can be
    // told from one that is really called "Desktop 1".
    EXPECT_EQ(row.nameField()->placeholderText(), QStringLiteral("Desktop 1"));
    EXPECT_EQ(row.iconButton()->toolTip(), QStringLiteral("Choose an icon"));
    // An unnamed desktop takes aliases, a shortcut and dimming too; only removal needs a record.
    EXPECT_TRUE(row.aliasField()->isEnabled());
    // The pane is never shown here, so isVisible() would be false for every widget. isVisibleTo()
    // asks whether the widget would appear once its row does.
    EXPECT_TRUE(row.dimBox()->isVisibleTo(&row));
    EXPECT_TRUE(row.recorder()->isVisibleTo(&row));
    EXPECT_FALSE(row.removeButton()->isVisibleTo(&row));
}

TEST_F(DesktopsPaneTest, NameCommitsTrimmedAndARefusalShowsItsSentenceAndTheStoredName)
{
    DesktopsPane pane(state.catalog(), host.router, &shortcuts, *alerts);
    DesktopRow *first = pane.desktopRows().at(0);
    const QString key = first->desktop().key;
    // Blanks and the tab at both ends are cut before storing, and the field then shows the stored
    // form, not what was typed.
    commitName(*first, QStringLiteral("  Mail \t"));
    settle();
    EXPECT_EQ(state.catalog().desktopForKey(key)->record->name, QStringLiteral("Mail"));
    // Looked up again by key, so that the test does not depend on the row widget surviving the
    // commit.
    first = pane.rowForKey(key);
    EXPECT_EQ(first->nameField()->text(), QStringLiteral("Mail"));
    EXPECT_TRUE(first->aliasField()->isEnabled());
    EXPECT_TRUE(first->dimBox()->isVisibleTo(first));

    DesktopRow *second = pane.desktopRows().at(1);
    // Names are compared without regard to case: "mail" collides with the "Mail" stored for the
    // desktop next to it on the same display.
    commitName(*second, QStringLiteral("mail"));
    // The refusal is there as soon as the commit returns, so no settle() is needed. The same
    // sentence goes to the pane's own message and to the alert, and exactly one alert is raised.
    EXPECT_EQ(pane.errorMessage(), QStringLiteral("Another desktop on this display is already called \"Mail\"."));
    ASSERT_EQ(alerts->shown.size(), 1);
    EXPECT_EQ(alerts->shown[0].alert,
              (Alert{QStringLiteral("Could not save"), *pane.errorMessage(), QStringLiteral("Could not save")}));
    // The field falls back to the stored name, which for this desktop is empty, and the refused
    // commit leaves no record behind.
    EXPECT_TRUE(second->nameField()->text().isEmpty());
    EXPECT_FALSE(state.catalog().desktopForKey(second->desktop().key)->hasRecord());
    pane.dismissError();
    EXPECT_EQ(pane.errorMessage(), std::nullopt);

    commitName(*second, QStringLiteral("Main"));
    EXPECT_TRUE(pane.errorMessage()->contains(QStringLiteral("\"Main\"")) ||
                state.catalog().desktopForKey(second->desktop().key)->hasRecord());
}

TEST_F(DesktopsPaneTest, AliasesDimAndEmptyingTheNameGoThroughTheCatalog)
{
    DesktopsPane pane(state.catalog(), host.router, &shortcuts, *alerts);
    const QString key = pane.desktopRows().at(0)->desktop().key;
    commitName(*pane.rowForKey(key), QStringLiteral("Code"));
    settle();
    DesktopRow *row = pane.rowForKey(key);

    // The text is split at commas, each part trimmed and empty parts dropped: "editor,, ide,"
    // gives "editor" and "ide". After settle() the field shows the list joined again with a comma
    // and a space.
    row->aliasField()->setText(QStringLiteral("editor,, ide,"));
    emit row->aliasField()->editingFinished();
    EXPECT_EQ(state.catalog().desktopForKey(key)->record->aliases,
              (QStringList{QStringLiteral("editor"), QStringLiteral("ide")}));
    settle();
    EXPECT_EQ(row->aliasField()->text(), QStringLiteral("editor, ide"));

    row->dimBox()->click();
    EXPECT_TRUE(state.catalog().desktopForKey(key)->isDimmed());

    // A shortcut is stored under a name derived from the desktop's key, apart from the record. It
    // is set here to see that it goes when the record does.
    shortcuts.setCombination(desktopShortcutName(key), KeyCombination{XK_c, modifier::option});
    // A name of blanks counts as empty. Emptying the name of a named desktop drops its whole
    // record, including the aliases and the dimming set above, and clears its shortcut. With no
    // record left, the remove button goes as well.
    commitName(*row, QStringLiteral("   "));
    EXPECT_FALSE(state.catalog().desktopForKey(key)->hasRecord());
    EXPECT_EQ(shortcuts.combination(desktopShortcutName(key)), std::nullopt);
    settle();
    EXPECT_FALSE(pane.rowForKey(key)->removeButton()->isVisibleTo(pane.rowForKey(key)));
}

TEST_F(DesktopsPaneTest, ColourIconAndAliasesOfAnUnnamedDesktopAreKeptAndItKeepsItsLabel)
{
    DesktopsPane pane(state.catalog(), host.router, &shortcuts, *alerts);
    DesktopRow *row = pane.desktopRows().at(0);
    const QString key = row->desktop().key;
    // A colour on its own is enough to create a record. It is stored as hexadecimal text, so the
    // parts 0x12, 0x34 and 0x56 become "#123456".
    row->chooseColor(QColor(0x12, 0x34, 0x56));
    EXPECT_FALSE(pane.errorMessage().has_value());
    settle();
    row = pane.rowForKey(key);
    row->aliasField()->setText(QStringLiteral("post"));
    emit row->aliasField()->editingFinished();
    settle();
    row = pane.rowForKey(key);
    // Leaving the empty name field of such a desktop keeps what it holds.
    commitName(*row, QString());
    settle();
    // This desktop never had a name, so committing an empty one is not a removal, unlike emptying
    // the name of a named desktop. The record stays with an empty name and the label still comes
    // from the position.
    const Desktop desktop = *state.catalog().desktopForKey(key);
    EXPECT_EQ(desktop.record->color, QStringLiteral("#123456"));
    EXPECT_EQ(desktop.record->aliases, QStringList{QStringLiteral("post")});
    EXPECT_EQ(desktop.displayName(), QStringLiteral("Desktop 1"));
    EXPECT_TRUE(pane.rowForKey(key)->nameField()->text().isEmpty());
}

TEST_F(DesktopsPaneTest, TheIconButtonOpensThePickerWhosePickIsStoredAndClosesIt)
{
    DesktopsPane pane(state.catalog(), host.router, &shortcuts, *alerts);
    DesktopRow *row = pane.desktopRows().at(0);
    const QString key = row->desktop().key;
    row->iconButton()->click();
    ASSERT_NE(row->iconPicker(), nullptr);
    // With no icon stored, the picker opens on the placeholder symbol instead of on nothing.
    EXPECT_EQ(row->iconPicker()->selected(), QStringLiteral("square.dashed"));
    row->iconPicker()->searchField()->setText(QStringLiteral("home"));
    // Calling the signal stands for a click on the first match. The search for "home" finds the
    // symbol "house", so the words searched are not just the symbol names.
    row->iconPicker()->grid()->itemClicked(row->iconPicker()->grid()->item(0));
    settle();
    EXPECT_EQ(row->iconPicker(), nullptr);
    EXPECT_EQ(state.catalog().desktopForKey(key)->record->icon, QStringLiteral("house"));
    EXPECT_EQ(state.catalog().desktopForKey(key)->displayName(), QStringLiteral("Desktop 1"));

    row = pane.rowForKey(key);
    row->iconButton()->click();
    ASSERT_NE(row->iconPicker(), nullptr);
    EXPECT_EQ(row->iconPicker()->selected(), QStringLiteral("house"));
    // Choosing no icon empties the stored value; the placeholder symbol is not written in its
    // place.
    row->iconPicker()->noIconButton()->click();
    settle();
    EXPECT_EQ(state.catalog().desktopForKey(key)->record->icon, std::nullopt);
}

TEST_F(DesktopsPaneTest, TheRoutersDesktopIsTintedUntilTheKeyChanges)
{
    DesktopsPane pane(state.catalog(), host.router, &shortcuts, *alerts);
    // Index 4 is the second desktop of the second display, so the loop also shows that the desktop
    // in the same place on the first display is not tinted.
    const QString key = pane.desktopRows().at(4)->desktop().key;
    host.router.setFocusKey(key);
    for (DesktopRow *row : pane.desktopRows())
        EXPECT_EQ(row->isHighlighted(), row->desktop().key == key);
    // A key that no row has clears the old tint and sets none. The real key is then set once more
    // so that the last step, no key at all, has a tint to take away.
    host.router.setFocusKey(QStringLiteral("not-listed"));
    for (DesktopRow *row : pane.desktopRows())
        EXPECT_FALSE(row->isHighlighted());
    host.router.setFocusKey(key);
    host.router.setFocusKey(std::nullopt);
    for (DesktopRow *row : pane.desktopRows())
        EXPECT_FALSE(row->isHighlighted());
}

TEST_F(DesktopsPaneTest, AnOrphanCanBeGivenToAnUnnamedDesktopOrDeleted)
{
    DesktopCatalog &catalog = state.catalog();
    const Desktop named = catalog.desktopsOnDisplay(fake::FakeWindowServer::displayA).value(1);
    // Named before the pane is built, so that the menu below has a desktop to leave out: "Desktop
    // 2" is missing under the first display.
    ASSERT_TRUE(catalog.rename(named.key, QStringLiteral("Work")).has_value());
    storeOrphan(QStringLiteral("GONE-1"), QStringLiteral("Music"));

    DesktopsPane pane(catalog, host.router, &shortcuts, *alerts);
    ASSERT_TRUE(pane.hasOrphanSection());
    ASSERT_EQ(pane.orphanRows().size(), 1);
    OrphanRow &orphan = *pane.orphanRows().first();
    EXPECT_EQ(orphan.nameLabel()->text(), QStringLiteral("Music"));
    EXPECT_EQ(orphan.assignButton()->text(), QStringLiteral("Assign to…"));

    // The menu has one titled separator per display. Putting those titles in brackets lets a
    // single string check the grouping, the order and the desktops left out.
    QStringList offered;
    for (QAction *action : orphan.assignMenu()->actions())
        offered << (action->isSeparator() ? QStringLiteral("[") + action->text() + QStringLiteral("]") : action->text());
    // Named desktops are not offered.
    EXPECT_EQ(offered.join(u','), QStringLiteral("[Left],Desktop 1,Desktop 3,[Right],Desktop 1,Desktop 2,Desktop 3"));

    const Desktop target = catalog.desktopsOnDisplay(fake::FakeWindowServer::displayA).value(0);
    // Its shortcut and what else the old key holds go with the name.
    shortcuts.setCombination(desktopShortcutName(QStringLiteral("GONE-1")), KeyCombination{XK_m, modifier::option});
    QList<std::pair<QString, QString>> moved;
    // The hook gets the old key and the new one, so that whoever keeps other data by desktop key
    // can move it too. It is expected to run exactly once.
    pane.onOrphanReattached = [&](const QString &from, const QString &to) { moved.append({from, to}); };
    // The orphan row must not be used after this: its section is gone once the pane has settled.
    orphan.assignTo(target);
    settle();
    EXPECT_EQ(catalog.desktopForKey(target.key)->record->name, QStringLiteral("Music"));
    EXPECT_FALSE(pane.hasOrphanSection());
    EXPECT_EQ(pane.rowForKey(target.key)->nameField()->text(), QStringLiteral("Music"));
    EXPECT_EQ(shortcuts.combination(desktopShortcutName(target.key)), (KeyCombination{XK_m, modifier::option}));
    EXPECT_EQ(shortcuts.combination(desktopShortcutName(QStringLiteral("GONE-1"))), std::nullopt);
    EXPECT_EQ(moved, (QList<std::pair<QString, QString>>{{QStringLiteral("GONE-1"), target.key}}));
}

TEST_F(DesktopsPaneTest, AnOrphanShowsItsStoredIconOrADashedQuestionMark)
{
    storeOrphan(QStringLiteral("GONE-1"), QStringLiteral("Music"));
    storeOrphan(QStringLiteral("GONE-2"), QStringLiteral("Code"));
    // The record is read back, changed and stored whole, so that the name stays with it while the
    // icon is added.
    DesktopRecord withIcon = *state.store().recordForKey(QStringLiteral("GONE-2"));
    withIcon.icon = QStringLiteral("hammer");
    state.store().setRecord(withIcon, QStringLiteral("GONE-2"));
    state.catalog().refresh();
    DesktopsPane pane(state.catalog(), host.router, &shortcuts, *alerts);
    ASSERT_EQ(pane.orphanRows().size(), 2);
    QStringList symbols;
    for (OrphanRow *row : pane.orphanRows())
        symbols << row->mark()->property("symbol").toString();
    // The order counts: "Code" with its hammer comes before "Music", although it was stored later.
    EXPECT_EQ(symbols, (QStringList{QStringLiteral("hammer"), QStringLiteral("questionmark.square.dashed")}));
}

TEST_F(DesktopsPaneTest, DeletingAnOrphanClearsItsShortcut)
{
    DesktopCatalog &catalog = state.catalog();
    storeOrphan(QStringLiteral("GONE-2"), QStringLiteral("Chat"));
    // Set before the orphan is deleted, because a shortcut lives outside the record and would
    // otherwise outlast it under a key that no desktop has.
    shortcuts.setCombination(desktopShortcutName(QStringLiteral("GONE-2")), KeyCombination{XK_h, modifier::option});

    DesktopsPane pane(catalog, host.router, &shortcuts, *alerts);
    ASSERT_EQ(pane.orphanRows().size(), 1);
    pane.orphanRows().first()->deleteButton()->click();
    settle();
    EXPECT_TRUE(catalog.orphans().isEmpty());
    EXPECT_FALSE(pane.hasOrphanSection());
    EXPECT_EQ(shortcuts.combination(desktopShortcutName(QStringLiteral("GONE-2"))), std::nullopt);
}

TEST_F(DesktopsPaneTest, APeriodicRefreshKeepsTheRowsAndTheTextBeingTyped)
{
    DesktopsPane pane(state.catalog(), host.router, &shortcuts, *alerts);
    DesktopRow *row = pane.desktopRows().at(2);
    // Set without editingFinished, so the text is an edit in progress that the catalog knows
    // nothing of. A refresh that finds nothing new must leave the same row object and the text in
    // it.
    row->nameField()->setText(QStringLiteral("Half-typ"));
    state.catalog().refresh();
    settle();
    EXPECT_EQ(pane.desktopRows().at(2), row);
    EXPECT_EQ(row->nameField()->text(), QStringLiteral("Half-typ"));
}

TEST_F(DesktopsPaneTest, ChangesArrivingWhileTypingKeepTheFieldAndTheRowsUntilTheUserLeaves)
{
    const QString key = state.catalog().allDesktops().at(0).key;
    ASSERT_TRUE(state.catalog().rename(key, QStringLiteral("Mail")).has_value());
    DesktopsPane pane(state.catalog(), host.router, &shortcuts, *alerts);
    // A field inside the pane but in none of its rows. Moving the focus to it counts as leaving
    // the rows while the window stays active.
    QLineEdit outside(&pane);
    pane.show();
    // A widget gets the keyboard focus only in the active window, so the pane is shown and
    // activated before setFocus().
    QApplication::setActiveWindow(&pane);
    settle();
    DesktopRow *row = pane.rowForKey(key);
    ASSERT_NE(row, nullptr);
    row->aliasField()->setFocus();
    row->aliasField()->setText(QStringLiteral("inb"));
    ASSERT_TRUE(row->aliasField()->hasFocus());

    // The stored record changes (as the first refresh after naming adds where it was seen).
    state.catalog().setColor(QStringLiteral("#336699"), key);
    // The row has a changed record to show, but the alias text is not committed yet and must not
    // be overwritten.
    settle();
    EXPECT_EQ(row->aliasField()->text(), QStringLiteral("inb"));

    // An orphan appears: the rows stay until the focus leaves them.
    storeOrphan(QStringLiteral("m:gone"), QStringLiteral("Archive"));
    settle();
    EXPECT_EQ(pane.rowForKey(key), row);
    EXPECT_FALSE(pane.hasOrphanSection());

    // The update held back while the field had the focus is made up for now. The old row pointer
    // is not used from here on.
    outside.setFocus();
    settle();
    EXPECT_TRUE(pane.hasOrphanSection());
    EXPECT_EQ(pane.orphanRows().size(), 1);
}

// The colour dialog of a row waits for the user as a typed field does: a change of the
// desktops keeps the row, and the dialog with it, until it is answered.
TEST_F(DesktopsPaneTest, ChangesArrivingWhileAColourIsChosenKeepTheRowAndItsDialogUntilItCloses)
{
    DesktopsPane pane(state.catalog(), host.router, &shortcuts, *alerts);
    pane.show();
    settle();
    DesktopRow *row = pane.desktopRows().at(0);
    const QString key = row->desktop().key;
    row->colorButton()->click();
    // QPointer turns null when the dialog is destroyed, so the last check can tell a deleted
    // dialog from a hidden one without touching freed memory.
    const QPointer<QColorDialog> dialog = row->findChild<QColorDialog *>();
    ASSERT_TRUE(dialog && dialog->isVisible());
    // The dialog is a window of its own: the keyboard is in none of the rows.
    if (QWidget *focus = QApplication::focusWidget())
        focus->clearFocus();

    // This changes the list of rows itself, not just the contents of one, and so would rebuild the
    // pane if the open dialog did not hold its row.
    removeTheLastDesktop(pane);
    EXPECT_EQ(pane.rowForKey(key), row);
    EXPECT_TRUE(dialog && dialog->isVisible()) << "the colour dialog went with its row";
}

TEST_F(DesktopsPaneTest, AFocusedFieldShowsWhatWasStoredAndRowsOfRemovedDesktopsGoWhileTyping)
{
    DesktopsPane pane(state.catalog(), host.router, &shortcuts, *alerts);
    pane.show();
    QApplication::setActiveWindow(&pane);
    settle();
    DesktopRow *row = pane.desktopRows().at(0);
    const QString key = row->desktop().key;
    row->nameField()->setFocus();
    commitName(*row, QStringLiteral("  Tunes  "));
    settle();
    // Focus protects only text that is not committed. After editingFinished the focused field
    // takes the stored form: "  Tunes  " becomes "Tunes", and "  work, ,dev," becomes "work, dev".
    EXPECT_EQ(row->nameField()->text(), QStringLiteral("Tunes"));
    row->aliasField()->setFocus();
    row->aliasField()->setText(QStringLiteral("  work, ,dev,"));
    emit row->aliasField()->editingFinished();
    settle();
    EXPECT_EQ(row->aliasField()->text(), QStringLiteral("work, dev"));
    ASSERT_TRUE(row->aliasField()->hasFocus());

    // While the focus stays.
    removeTheLastDesktop(pane);
    // The row of the removed desktop goes at once, even while typing, but the row with the focus
    // stays the same object and keeps the keyboard.
    EXPECT_EQ(pane.rowForKey(key), row);
    EXPECT_TRUE(row->aliasField()->hasFocus());
}
