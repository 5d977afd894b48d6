/*
 * Drives the Board's settings popover from the keyboard and from the settings, and checks that
 * both sides stay in step. A test builds a display, opens the Board, then sets the model's
 * settings flag to bring the popover up. Key presses go to a recorder row, which stores a
 * combination in the shared shortcuts; the hotkey manager picks it up and grabs it through the
 * scripted grabber. Changes made directly on the settings travel the other way, into the rows.
 * Those announcements are queued, so the event loop must run before the widgets are read again.
 */
#include "Vorlune/board/BoardShortcutsTestSupport.h"

#include "Vorlune/board/BoardSettingsPopover.h"
#include "Vorlune/board/DesktopGridView.h"
#include "Vorlune/state/ShortcutNames.h"
#include "Vorlune/state/BoardPreferenceRows.h"
#include "core/common/ModifierFlags.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <X11/keysym.h>

namespace vorlune::app::test {
namespace {

const KeyCombination altOne{XK_1, modifier::option};
const KeyCombination ctrlAltB{XK_b, modifier::control | modifier::option};

// Works on the first surface of the controller, so openBoard() has to run before openSettings();
// until then there is no controller to ask.
class BoardSettingsPopoverTest : public BoardShortcutsTest {
protected:
    BoardSettingsPopover *openSettings()
    {
        surface().model().setSettingsOpen(true);
        // The popover is read straight after the flag is set, with no turn of the event loop
        // between, so the grid view has to create it within that call. The cast gives null if
        // there is none.
        return qobject_cast<BoardSettingsPopover *>(surface().gridView().settingsPopover());
    }

    // The check box whose text starts with `text`.
    static QCheckBox *checkBox(const BoardSettingsPopover &popover, const QString &text)
    {
        // A prefix is enough because the tap box ends its text with the keys of the current chord,
        // which change with the setting. The first match wins.
        for (QCheckBox *box : popover.findChildren<QCheckBox *>())
            if (box->text().startsWith(text))
                return box;
        return nullptr;
    }

    // Recorder names in the order the popover lists them. The tests index into that order: first()
    // is the quick switcher and at(1) is the jump back row.
    static QStringList names(const BoardSettingsPopover &popover)
    {
        QStringList names;
        for (const ShortcutRecorder *recorder : popover.shortcutRecorders())
            names << recorder->name();
        return names;
    }
};

TEST_F(BoardSettingsPopoverTest, TheBoardRecorderChangesTheShortcutThatOpensTheBoard)
{
    // The state has to exist before openBoard(), which builds the shortcuts, the hotkey manager
    // and the controller on top of it.
    buildMain(3);
    openBoard();
    BoardSettingsPopover *popover = openSettings();
    ASSERT_NE(popover, nullptr);
    ASSERT_EQ(names(*popover),
              (QStringList{ShortcutName::quickSwitcher, ShortcutName::jumpBack, ShortcutName::voiceListen}));
    ShortcutRecorder &board = *popover->shortcutRecorders().first();
    EXPECT_EQ(board.button()->text(), QStringLiteral("Alt+1"));

    // Space starts the recording and Ctrl+Alt+B ends it. The stored value, the button text and the
    // grabbed set must then agree, and Alt+1 must be released, or the old key would go on opening
    // the Board.
    recordKeys(board, Qt::Key_B, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(shortcuts->combination(ShortcutName::quickSwitcher), ctrlAltB);
    EXPECT_EQ(board.button()->text(), QStringLiteral("Ctrl+Alt+B"));
    EXPECT_TRUE(grabber.grabbed.contains(ctrlAltB));
    EXPECT_FALSE(grabber.grabbed.contains(altOne));
    EXPECT_TRUE(surface().model().settingsOpen());
    EXPECT_TRUE(controller->isVisible());

    // With the Board closed, a press reported by the grabber has to travel through the hotkey
    // manager to controller->open(). This shows that the new combination works, beyond being
    // stored.
    controller->close();
    grabber.press(ctrlAltB);
    EXPECT_TRUE(controller->isVisible());
}

TEST_F(BoardSettingsPopoverTest, ItsRowsReadAsTheOnScreenPaneDeclaresThem)
{
    buildMain(3);
    openBoard();
    BoardSettingsPopover *popover = openSettings();
    ASSERT_NE(popover, nullptr);
    QStringList labels;
    for (const QLabel *label : popover->findChildren<QLabel *>())
        labels << label->text();
    for (const BoardSizeRow &row : boardSizeRows())
        EXPECT_TRUE(labels.contains(row.label)) << row.label.toStdString();
    // The labels above prove that no declared row is missing; the equal count proves that there is
    // no slider beyond them.
    EXPECT_EQ(popover->findChildren<QSlider *>().size(), boardSizeRows().size());
    QStringList boxes;
    for (const QCheckBox *box : popover->findChildren<QCheckBox *>())
        boxes << box->text();
    // The rows are compared with the shared declarations rather than with literal texts, so
    // rewording a label there does not break this test.
    for (const BoardSwitchRow *row : {&BoardSwitchRows::appNames(), &BoardSwitchRows::windowPreviews(),
                                      &BoardSwitchRows::reorderDesktops()})
        EXPECT_TRUE(boxes.contains(row->label)) << row->label.toStdString();
}

TEST_F(BoardSettingsPopoverTest, EscapeWhileRecordingEndsTheRecordingAndKeepsThePopoverAndTheBoard)
{
    buildMain(3);
    openBoard();
    BoardSettingsPopover *popover = openSettings();
    ShortcutRecorder &jumpBack = *popover->shortcutRecorders().at(1);
    // Space puts the recorder into recording, so the Escape that follows is its to consume. If it
    // let the key pass, the parents would receive it and could close the popover or the Board.
    press(&jumpBack, Qt::Key_Space);
    ASSERT_TRUE(jumpBack.isRecording());
    press(&jumpBack, Qt::Key_Escape);
    EXPECT_FALSE(jumpBack.isRecording());
    EXPECT_TRUE(popover->isVisible());
    EXPECT_TRUE(surface().model().settingsOpen());
    EXPECT_TRUE(controller->isVisible());
    // This row has no combination to begin with, and Escape must not be stored as one, so it stays
    // empty.
    EXPECT_EQ(shortcuts->combination(ShortcutName::jumpBack), std::nullopt);
}

TEST_F(BoardSettingsPopoverTest, ABoardShortcutAnotherProgramHoldsIsShownUnavailableWithTheReason)
{
    buildMain(3);
    // The refusal must be in place before openBoard(), because the hotkey manager starts in there
    // and asks the grabber for Alt+1.
    grabber.refusal = QStringLiteral("Another program already uses this key combination.");
    openBoard();
    BoardSettingsPopover *popover = openSettings();
    ShortcutRecorder &board = *popover->shortcutRecorders().first();
    EXPECT_EQ(board.button()->text(), QStringLiteral("Alt+1 (unavailable)"));
    EXPECT_EQ(board.refusal(),
              QStringLiteral("This shortcut is unavailable: Another program already uses this key combination."));
    EXPECT_EQ(controller->boardShortcutDescription(), QStringLiteral("Alt+1 (unavailable)"));

    // Rebuilt by a switch, the rows still say so.
    for (QCheckBox *box : popover->findChildren<QCheckBox *>())
        if (box->text() == QStringLiteral("Keyboard tips at the bottom"))
            box->click();
    settle();
    // The recorders are fetched again instead of going through `board`, since a rebuild may have
    // replaced the row it refers to.
    ASSERT_EQ(popover->shortcutRecorders().size(), 3);
    EXPECT_EQ(popover->shortcutRecorders().first()->button()->text(), QStringLiteral("Alt+1 (unavailable)"));

    // A tap of the chord opens the Board whatever holds the key.
    settings->setBoardModifierTap(true);
    EXPECT_EQ(controller->boardShortcutDescription(), QStringLiteral("Ctrl+Alt"));

    // Taken once another program lets it go.
    settings->setBoardModifierTap(false);
    // The tap is off again, so the description names the combination and not the chord. With the
    // refusal gone, recording Ctrl+Alt+B succeeds and the "(unavailable)" suffix disappears.
    grabber.refusal.reset();
    popover->shortcutRecorders().first()->record(ctrlAltB);
    EXPECT_EQ(controller->boardShortcutDescription(), QStringLiteral("Ctrl+Alt+B"));
}

TEST_F(BoardSettingsPopoverTest, AChangeKeepsTheFocusOnItsControlAndTheRowsFollowEveryChangeOfTheSettings)
{
    buildMain(3);
    openBoard();
    BoardSettingsPopover *popover = openSettings();
    ASSERT_NE(popover, nullptr);
    QCheckBox *tips = checkBox(*popover, QStringLiteral("Keyboard tips at the bottom"));
    QCheckBox *tap = checkBox(*popover, QStringLiteral("Open with a tap of "));
    ASSERT_NE(tips, nullptr);
    ASSERT_NE(tap, nullptr);
    tips->setFocus();
    tips->click();
    settle();
    // The box and the setting are opposites: the box says tips are shown, the setting says they
    // are hidden. One click unticks the box and turns hideBoardTips on.
    EXPECT_TRUE(settings->hideBoardTips());
    EXPECT_FALSE(tips->isChecked());
    // The same pointer is compared after the update, so the control must survive it. Replacing the
    // widget would drop the focus and leave a keyboard user without a place.
    EXPECT_EQ(popover->focusWidget(), tips);

    // Made elsewhere, as in the settings window.
    settings->setBoardChord(BoardChord::optionShift);
    settings->setBoardModifierTap(true);
    settle();
    EXPECT_TRUE(tap->isChecked());
    EXPECT_EQ(tap->text(), QStringLiteral("Open with a tap of ") + boardChordKeys(BoardChord::optionShift));
    QComboBox *picker = popover->findChild<QComboBox *>();
    ASSERT_NE(picker, nullptr);
    // isHidden() asks whether the picker itself was hidden, whatever its parents do, so it tells
    // the tap switch's effect apart from the popover's own visibility.
    EXPECT_FALSE(picker->isHidden());
    EXPECT_EQ(picker->currentData().toString(), boardChordRawValue(BoardChord::optionShift));
    settings->setBoardModifierTap(false);
    settle();
    EXPECT_TRUE(picker->isHidden());
    // Hiding the picker must not move the focus either; it is still on the box clicked at the
    // start.
    EXPECT_EQ(popover->focusWidget(), tips);
}

TEST_F(BoardSettingsPopoverTest, TheTapPickerOffersTheSameChordsAsSettingsAndNoneWithFn)
{
    buildMain(3);
    settings->setBoardModifierTap(true);
    // Set before the popover opens, so its first build already meets a stored chord that the list
    // does not offer.
    settings->setBoardChord(BoardChord::optionFunction); // stored by an older version
    openBoard();
    BoardSettingsPopover *popover = openSettings();
    ASSERT_NE(popover, nullptr);
    QComboBox *picker = nullptr;
    for (QComboBox *box : popover->findChildren<QComboBox *>()) {
        // The chord picker is recognised by its first item, whose data must parse as a chord. This
        // keeps the test independent of other combo boxes in the popover and of their order.
        if (box->count() > 0 && boardChordFromRaw(box->itemData(0).toString()))
            picker = box;
    }
    ASSERT_NE(picker, nullptr) << "no chord picker";
    QList<BoardChord> listed;
    for (int i = 0; i < picker->count(); ++i)
        listed << *boardChordFromRaw(picker->itemData(i).toString());
    EXPECT_EQ(listed, offeredBoardChords());
    EXPECT_FALSE(listed.contains(BoardChord::optionFunction));
    // An index of -1 is Qt's "nothing selected". The stored chord is missing from the list, and
    // falling back to the first entry would show a choice the user did not make.
    EXPECT_EQ(picker->currentIndex(), -1) << "a chord that cannot fire shows as chosen";
}

} // namespace
} // namespace vorlune::app::test
