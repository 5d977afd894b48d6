/*
 * Edits a desktop's tile through the popover that the board grid opens, and checks what reaches
 * the stored shortcuts, the key grabber and the desktop catalog. A test builds desktops, opens the
 * board, then calls edit() with a desktop or link key to get the popover. Keys go in through the
 * popover's recorder. A recorded combination is stored at once, while taking it from the system is
 * waited for with waitFor().
 */
#include "Vorlune/board/BoardShortcutsTestSupport.h"

#include "Vorlune/board/BoardTileGrid.h"
#include "Vorlune/board/DesktopGridView.h"
#include "Vorlune/board/TileEditPopover.h"
#include "Vorlune/widgets/Palette.h"
#include "Vorlune/state/ShortcutNames.h"
#include "Vorlune/widgets/IconPicker.h"
#include "core/common/ModifierFlags.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <X11/keysym.h>

namespace vorlune::app::test {
namespace {

// The stored form of Ctrl+Alt+3: an X11 keysym, with the option flag standing for Alt.
// recordKeys() is given the Qt form of the same keys, so comparing against this also checks the
// translation.
const KeyCombination ctrlAlt3{XK_3, modifier::control | modifier::option};

class TileEditPopoverTest : public BoardShortcutsTest {
protected:
    // Sets the key on the model first, since the grid shows its popover for the model's editing
    // key. The popover is read straight after, with no turn of the event loop, so the grid has to
    // follow the model synchronously.
    TileEditPopover *edit(const QString &desktopKey)
    {
        surface().model().setEditingKey(desktopKey);
        return surface().gridView().tileGrid()->editPopover();
    }
};

TEST_F(TileEditPopoverTest, AShortcutRecordedForAnUnnamedDesktopIsStoredTakenAndSwitchesThere)
{
    buildMain(3);
    openBoard();
    TileEditPopover *popover = edit(key(3));
    ASSERT_NE(popover, nullptr);
    ShortcutRecorder *recorder = popover->shortcutRecorder();
    ASSERT_NE(recorder, nullptr);
    EXPECT_EQ(recorder->name(), QStringLiteral("desktop.") + key(3));
    EXPECT_EQ(recorder->button()->text(), QStringLiteral("Record Shortcut"));

    recordKeys(*recorder, Qt::Key_3, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(shortcuts->combination(desktopShortcutName(key(3))), ctrlAlt3);
    EXPECT_EQ(recorder->button()->text(), QStringLiteral("Ctrl+Alt+3"));
    EXPECT_TRUE(popover->isVisible());
    ASSERT_TRUE(waitFor([&] { return grabber.grabbed.contains(ctrlAlt3); })) << "the shortcut was not taken";
    // Recording gave the desktop a shortcut but no name, so it still shows its numbered label.
    EXPECT_EQ(state->catalog().desktopForKey(key(3))->displayName(), QStringLiteral("Desktop 3"));

    // With the board closed, the switch to desktop 3 can come only from the grabbed shortcut.
    controller->close();
    grabber.press(ctrlAlt3);
    EXPECT_TRUE(waitFor([&] { return fakes.server->display(QStringLiteral("Main"))->current == 3; }));
}

TEST_F(TileEditPopoverTest, EscapeWhileRecordingEndsTheRecordingAndKeepsThePopoverAndTheBoard)
{
    buildMain(3);
    rename(2, QStringLiteral("Mail"));
    openBoard();
    TileEditPopover *popover = edit(key(2));
    ShortcutRecorder *recorder = popover->shortcutRecorder();
    press(recorder, Qt::Key_Space);
    ASSERT_TRUE(recorder->isRecording());

    // The same key means two things here: a running recording takes Escape for itself, so nothing
    // is stored and the editing key stays on the model.
    press(recorder, Qt::Key_Escape);
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(surface().model().editingKey(), key(2));
    EXPECT_TRUE(popover->isVisible());
    EXPECT_EQ(shortcuts->combination(desktopShortcutName(key(2))), std::nullopt);

    // Not recording, Escape closes the popover alone.
    press(recorder, Qt::Key_Escape);
    EXPECT_EQ(surface().model().editingKey(), std::nullopt);
    EXPECT_TRUE(controller->isVisible());
}

TEST_F(TileEditPopoverTest, ACombinationAnotherProgramHoldsIsShownUnavailableWithTheReason)
{
    buildMain(3);
    rename(2, QStringLiteral("Mail"));
    openBoard();
    // Set before the recording, so the grab that follows is turned down with this text. The
    // combination stays stored all the same; the button adds "(unavailable)" and refusal() puts
    // its own opening before the grabber's reason.
    grabber.refusal = QStringLiteral("Another program already uses this key combination.");
    ShortcutRecorder *recorder = edit(key(2))->shortcutRecorder();
    recordKeys(*recorder, Qt::Key_3, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(shortcuts->combination(desktopShortcutName(key(2))), ctrlAlt3);
    ASSERT_TRUE(waitFor([&] { return recorder->button()->text() == QStringLiteral("Ctrl+Alt+3 (unavailable)"); }));
    EXPECT_EQ(recorder->refusal(),
              QStringLiteral("This shortcut is unavailable: Another program already uses this key combination."));

    // One of Vorlune's own is refused before anything is stored.
    recordKeys(*recorder, Qt::Key_1, Qt::AltModifier);
    EXPECT_TRUE(recorder->refusal().startsWith(QStringLiteral("Vorlune already uses Alt+1")));
    EXPECT_EQ(shortcuts->combination(desktopShortcutName(key(2))), ctrlAlt3);
}

TEST_F(TileEditPopoverTest, AnotherDesktopsCombinationIsRefusedSoOneKeyNeverSwitchesTwice)
{
    buildMain(3);
    rename(2, QStringLiteral("Mail"));
    openBoard();
    recordKeys(*edit(key(2))->shortcutRecorder(), Qt::Key_3, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(waitFor([&] { return grabber.grabbed.contains(ctrlAlt3); }));
    surface().model().setEditingKey(std::nullopt);

    ShortcutRecorder *recorder = edit(key(3))->shortcutRecorder();
    recordKeys(*recorder, Qt::Key_3, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(recorder->refusal(), QStringLiteral("Vorlune already uses Ctrl+Alt+3 for another desktop."));
    EXPECT_EQ(shortcuts->combination(desktopShortcutName(key(3))), std::nullopt);
    EXPECT_EQ(recorder->button()->text(), QStringLiteral("Record Shortcut"));
}

TEST_F(TileEditPopoverTest, ALinkedDesktopsRecorderIsTheLinksOneShortcut)
{
    buildTwoDisplays(2, 2);
    const QString linkKey = linkMailDesktops();
    openBoard();
    // The popover is opened with the link's key, and the recorder takes its shortcut name from
    // that key and not from a member desktop's.
    ShortcutRecorder *recorder = edit(linkKey)->shortcutRecorder();
    ASSERT_NE(recorder, nullptr);
    EXPECT_EQ(recorder->name(), desktopShortcutName(linkKey));
}

TEST_F(TileEditPopoverTest, AnIconPickedForAnUnnamedDesktopShowsAtOnceAndItKeepsItsLabel)
{
    buildMain(3);
    openBoard();
    const QString label = state->catalog().desktopForKey(key(3))->displayName();
    TileEditPopover *popover = edit(key(3));
    ASSERT_NE(popover, nullptr);
    ASSERT_NE(popover->iconPicker(), nullptr);
    EXPECT_EQ(popover->iconPicker()->selected(), std::nullopt);

    // The search text narrows the grid, which puts the wanted icon at item 0; emitting
    // itemActivated stands for the user choosing it.
    popover->iconPicker()->searchField()->setText(QStringLiteral("music"));
    emit popover->iconPicker()->grid()->itemActivated(popover->iconPicker()->grid()->item(0));
    const Desktop edited = *state->catalog().desktopForKey(key(3));
    EXPECT_EQ(edited.record->icon, QStringLiteral("music.note"));
    EXPECT_EQ(edited.displayName(), label);
    EXPECT_EQ(popover->iconPicker()->selected(), QStringLiteral("music.note"));
    EXPECT_TRUE(popover->isVisible());

    popover->pickColor(Palette::boardSwatches().first());
    EXPECT_EQ(state->catalog().desktopForKey(key(3))->record->color, QStringLiteral("#E0574B"));
    popover->pickIcon(std::nullopt);
    EXPECT_EQ(state->catalog().desktopForKey(key(3))->record->icon, std::nullopt);
}

TEST_F(TileEditPopoverTest, TheEditPopoverShowsNamesAsTypedAndTakesAnyColourInPlace)
{
    buildMain(3);
    rename(2, QStringLiteral("<b>Mail</b> & Co"));
    openBoard();
    TileEditPopover *popover = edit(key(2));
    ASSERT_NE(popover, nullptr);
    // A QLabel left on its default AutoText would take the b tags in this name for markup and show
    // a bold Mail. Plain text keeps the name as typed.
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
    // Of the visible top-level windows, just the popover and the board's panel are allowed: the
    // colour field has to open inside the popover and not as a dialog of its own.
    for (QWidget *window : QApplication::topLevelWidgets())
        EXPECT_FALSE(window->isVisible() && window != popover && window != &surface().panel())
            << window->metaObject()->className();

    EXPECT_FALSE(popover->pickAnyColor(QStringLiteral("teal-ish")));
    EXPECT_TRUE(popover->aliasError());
    // Spaces around the value are dropped and the digits are stored in upper case, so " #3fa34d "
    // becomes #3FA34D. A good value also clears the error the bad one left.
    EXPECT_TRUE(popover->pickAnyColor(QStringLiteral(" #3fa34d ")));
    EXPECT_FALSE(popover->aliasError());
    EXPECT_EQ(state->catalog().desktopForKey(key(2))->record->color, QStringLiteral("#3FA34D"));
}

} // namespace
} // namespace vorlune::app::test
