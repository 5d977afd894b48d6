/*
 * Drives a SwitchingPane built directly over the fixture's settings, shortcuts and permissions,
 * without the settings window. Changes run both ways: a control writes its preference or shortcut
 * at once, while a change made elsewhere reaches the controls when pending events run, which is
 * why settle() stands between a setter and the check of a widget. The fake probe decides whether
 * the permission row can appear, and the overview key's problem is read from the state through a
 * callback.
 */
#include "Vorlune/settings/SettingsTestSupport.h"

#include "Vorlune/input/ShortcutRecorder.h"
#include "Vorlune/settings/SwitchingPane.h"
#include "Vorlune/widgets/ToggleSwitch.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <X11/keysym.h>

using namespace vorlune;
using namespace vorlune::app;

using SwitchingPaneTest = vorlune::test::SettingsFixture;

namespace {

using vorlune::test::choose;

} // namespace

// The pane has to be shown, since isVisible() is false for every child of a hidden parent; the
// check that the chord row is hidden would otherwise prove nothing. Jump back has no default
// combination and so offers to record one, while the Board's recorder shows the default Alt+1.
TEST_F(SwitchingPaneTest, WithNoStoredPreferencesShowsTheDefaults)
{
    probe.inputControl = false;
    SwitchingPane pane(settings, host.services.overviewKeyProblem, &shortcuts, &permissions);
    pane.show();
    EXPECT_TRUE(pane.instantSwitching()->isChecked());
    EXPECT_TRUE(pane.restoreCursor()->isChecked());
    EXPECT_FALSE(pane.boardModifierTap()->isChecked());
    EXPECT_FALSE(pane.boardChordRow()->isVisible());
    EXPECT_FALSE(pane.boardOverviewKey()->isChecked());
    EXPECT_TRUE(pane.spaceHover()->isChecked());
    EXPECT_TRUE(pane.spaceHoverBuiltInOnly()->isVisible());
    EXPECT_TRUE(pane.spaceHover()->isVisible());
    EXPECT_TRUE(pane.dragToMove()->isVisible());
    EXPECT_TRUE(pane.boardOverviewKey()->isVisible());
    EXPECT_FALSE(pane.spaceHoverBuiltInOnly()->isChecked());
    EXPECT_TRUE(pane.dragToMove()->isChecked());
    EXPECT_EQ(pane.dragToMoveModifier()->currentText(), QStringLiteral("Alt"));
    EXPECT_TRUE(pane.dragToMoveUsesBoard()->isChecked());
    EXPECT_TRUE(pane.dragToMoveClickToPin()->isChecked());
    EXPECT_EQ(pane.dragToMoveClickToPin()->text(),
              QStringLiteral("Press Alt once to keep it open, instead of holding"));
    EXPECT_EQ(pane.jumpBackRecorder()->button()->text(), QStringLiteral("Record Shortcut"));
    EXPECT_EQ(pane.boardRecorder()->button()->text(), QStringLiteral("Alt+1"));
}

// Each row ties a switch to the getter and setter of its preference, so one loop can test both
// directions. A new switch needs only a new row.
TEST_F(SwitchingPaneTest, EverySwitchWritesItsPreferenceAndFollowsAnOutsideChange)
{
    SwitchingPane pane(settings, host.services.overviewKeyProblem, &shortcuts, &permissions);
    const struct {
        const char *name;
        ToggleSwitch *control;
        bool (AppSettings::*get)() const;
        void (AppSettings::*set)(bool);
    } cases[] = {
        {"instant", pane.instantSwitching(), &AppSettings::instantSwitching, &AppSettings::setInstantSwitching},
        {"restoreCursor", pane.restoreCursor(), &AppSettings::restoreCursorAfterSwitch,
         &AppSettings::setRestoreCursorAfterSwitch},
        {"modifierTap", pane.boardModifierTap(), &AppSettings::boardModifierTap, &AppSettings::setBoardModifierTap},
        {"missionControlKey", pane.boardOverviewKey(), &AppSettings::boardOverviewKey,
         &AppSettings::setBoardOverviewKey},
        {"spaceHover", pane.spaceHover(), &AppSettings::spaceHover, &AppSettings::setSpaceHover},
        {"builtInOnly", pane.spaceHoverBuiltInOnly(), &AppSettings::spaceHoverBuiltInOnly,
         &AppSettings::setSpaceHoverBuiltInOnly},
        {"dragToMove", pane.dragToMove(), &AppSettings::dragToMove, &AppSettings::setDragToMove},
        {"usesBoard", pane.dragToMoveUsesBoard(), &AppSettings::dragToMoveUsesBoard,
         &AppSettings::setDragToMoveUsesBoard},
        {"clickToPin", pane.dragToMoveClickToPin(), &AppSettings::dragToMoveClickToPin,
         &AppSettings::setDragToMoveClickToPin},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from the current value instead of a fixed one, because the defaults differ.
        // Instant switching goes from true to false by the click and back to true by the setter;
        // the modifier tap runs the other way. Each case ends where it began, so the next one
        // still starts from the defaults.
        const bool before = (settings.*c.get)();
        ASSERT_EQ(c.control->isChecked(), before);
        c.control->click();
        // Read before settle(): the click must store the value itself and not leave that to a
        // later event.
        EXPECT_EQ((settings.*c.get)(), !before);
        settle();
        EXPECT_EQ(c.control->isChecked(), !before);
        (settings.*c.set)(before);
        settle();
        EXPECT_EQ(c.control->isChecked(), before);
    }
}

TEST_F(SwitchingPaneTest, ChordPickerAppearsWithTheTapAndIsBoundBothWays)
{
    SwitchingPane pane(settings, host.services.overviewKeyProblem, &shortcuts, &permissions);
    pane.show();
    // The tap is off by default, so this click turns it on and brings up the chord row.
    pane.boardModifierTap()->click();
    settle();
    ASSERT_TRUE(pane.boardChordRow()->isVisible());
    // This reference is used again after further settle() calls, which also carry out deferred
    // deletes. The pane therefore has to update this combo box in place and not replace it.
    QComboBox &chord = *pane.boardChord();
    // Only chords whose tap can reach Vorlune are offered: none with Fn.
    EXPECT_EQ(chord.count(), 4);
    EXPECT_EQ(chord.currentText(), QStringLiteral("Ctrl + Alt"));
    EXPECT_EQ(chord.itemText(3), QStringLiteral("Alt, twice"));
    EXPECT_EQ(chord.findText(QStringLiteral("Fn"), Qt::MatchContains), -1);

    // Index 1 stands for optionShift and index 3 for optionTwice, so the order of the entries is
    // part of what is checked, in both directions.
    choose(chord, 1);
    EXPECT_EQ(settings.boardChord(), BoardChord::optionShift);
    settings.setBoardChord(BoardChord::optionTwice);
    settle();
    EXPECT_EQ(chord.currentIndex(), 3);

    // Turning the tap off hides the picker but keeps the stored chord, so turning it on again
    // brings back the earlier choice.
    settings.setBoardModifierTap(false);
    settle();
    EXPECT_FALSE(pane.boardChordRow()->isVisible());
    EXPECT_EQ(settings.boardChord(), BoardChord::optionTwice);
}

TEST_F(SwitchingPaneTest, KeyToHoldNamesItselfInThePinSwitchAndDragOffHidesItsRows)
{
    // Set before the pane is built, so that the permission row is there for the checks below.
    probe.inputControl = false;
    SwitchingPane pane(settings, host.services.overviewKeyProblem, &shortcuts, &permissions);
    pane.show();
    // The modifier's name is also part of the pin switch's text, so one choice has to update two
    // controls: "Press Alt once" becomes "Press Shift once".
    choose(*pane.dragToMoveModifier(), 1);
    EXPECT_EQ(settings.dragToMoveModifier(), DragModifier::shift);
    settle();
    EXPECT_EQ(pane.dragToMoveClickToPin()->text(),
              QStringLiteral("Press Shift once to keep it open, instead of holding"));
    settings.setDragToMoveModifier(DragModifier::control);
    settle();
    EXPECT_EQ(pane.dragToMoveModifier()->currentText(), QStringLiteral("Ctrl"));

    ASSERT_NE(pane.accessibilityRow(), nullptr);
    EXPECT_FALSE(pane.accessibilityRow()->isGranted());
    EXPECT_EQ(pane.accessibilityRow()->titleLabel()->text(), QStringLiteral("XTest and XInput2"));
    EXPECT_EQ(pane.accessibilityRow()->detailLabel()->text(),
              QStringLiteral("Drag to move and instant switching need these extensions of the X server."));
    // Linux has no settings page to open.
    EXPECT_EQ(pane.accessibilityRow()->actionButton(), nullptr);

    // isHidden() tells whether the row itself was hidden, not merely a parent. The permission row
    // is gone altogether, although the probe still reports input control as missing.
    pane.dragToMove()->click();
    settle();
    EXPECT_TRUE(pane.dragToMoveModifierRow()->isHidden());
    EXPECT_TRUE(pane.dragToMoveUsesBoardRow()->isHidden());
    EXPECT_TRUE(pane.dragToMoveClickToPin()->isHidden());
    EXPECT_EQ(pane.accessibilityRow(), nullptr);

    // The probe changes before the preference, so the update set off by the preference already
    // sees the new answer. The permission row needs both conditions, drag to move on and input
    // control missing; here only the first holds.
    probe.inputControl = true;
    settings.setDragToMove(true);
    settle();
    EXPECT_FALSE(pane.dragToMoveModifierRow()->isHidden());
    EXPECT_EQ(pane.accessibilityRow(), nullptr);
}

TEST_F(SwitchingPaneTest, RecordersStoreClearAndRefuseCombinations)
{
    SwitchingPane pane(settings, host.services.overviewKeyProblem, &shortcuts, &permissions);
    ShortcutRecorder &jumpBack = *pane.jumpBackRecorder();
    // The pane is never shown in this test, so isVisible() would be false in any case.
    // isVisibleTo() asks whether the button would appear if the pane did.
    EXPECT_FALSE(jumpBack.clearButton()->isVisibleTo(&pane));

    jumpBack.button()->click();
    EXPECT_TRUE(jumpBack.isRecording());
    // Hands the combination straight to the recorder in place of a real key press.
    jumpBack.record(KeyCombination{XK_j, modifier::option});
    EXPECT_EQ(shortcuts.combination(ShortcutName::jumpBack), (KeyCombination{XK_j, modifier::option}));
    EXPECT_EQ(jumpBack.button()->text(), QStringLiteral("Alt+J"));

    // Already the Board's.
    jumpBack.record(KeyCombination{XK_1, modifier::option});
    EXPECT_FALSE(jumpBack.refusal().isEmpty());
    // A refusal leaves the earlier Alt+J in place instead of clearing it.
    EXPECT_EQ(shortcuts.combination(ShortcutName::jumpBack), (KeyCombination{XK_j, modifier::option}));
    // A bare key would fire while typing.
    jumpBack.record(KeyCombination{XK_k, modifier::shift});
    EXPECT_FALSE(jumpBack.refusal().isEmpty());

    // Clearing stores no combination at all, and the button returns to its first text.
    jumpBack.clearButton()->click();
    EXPECT_EQ(shortcuts.combination(ShortcutName::jumpBack), std::nullopt);
    EXPECT_EQ(jumpBack.button()->text(), QStringLiteral("Record Shortcut"));

    // A combination stored elsewhere shows at once.
    shortcuts.setCombination(ShortcutName::quickSwitcher, KeyCombination{XK_b, modifier::control});
    settle();
    EXPECT_EQ(pane.boardRecorder()->button()->text(), QStringLiteral("Ctrl+B"));
}

TEST_F(SwitchingPaneTest, AnOverviewKeyThatCannotBeTakenIsShownAsUnavailable)
{
    settings.setBoardOverviewKey(true);
    SwitchingPane pane(settings, host.services.overviewKeyProblem, &shortcuts, &permissions);
    pane.show();
    // Searches afresh at each call, because the label comes and goes with the problem and a kept
    // pointer could outlive it.
    const auto note = [&]() -> QLabel * {
        for (QLabel *label : pane.findChildren<QLabel *>()) {
            if (label->text().startsWith(QStringLiteral("Unavailable: ")))
                return label;
        }
        return nullptr;
    };
    EXPECT_FALSE(note());
    state.setOverviewKeyProblem(QStringLiteral("Another program already uses this key combination."));
    // The test asks for the update itself after changing the state; scheduleSync() only queues it,
    // and processEvents() then carries it out.
    pane.scheduleSync();
    QCoreApplication::processEvents();
    ASSERT_TRUE(note());
    EXPECT_TRUE(note()->isVisible());
    EXPECT_EQ(note()->text(), QStringLiteral("Unavailable: Another program already uses this key combination."));
    state.setOverviewKeyProblem(std::nullopt);
    pane.scheduleSync();
    QCoreApplication::processEvents();
    EXPECT_FALSE(note());
}
