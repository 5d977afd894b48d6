/*
 * Drives an AutomationEditor through its own widgets and checks the automation copies it
 * announces. The editor works on a copy of the automation: a committed change goes out whole
 * through `changed`, while running and deleting are only asked for through signals of their own.
 * The tests pick a kind, fill the field that belongs to it and click, then compare the announced
 * copy or the texts on show. The editor is not shown on screen, so visibility is asked relative to
 * it.
 */
#include "Vorlune/automations/AutomationEditor.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace vorlune;
using namespace vorlune::app;
using A = AutomationAction;
using Kind = AutomationEditor::Kind;

namespace {

// Starts on onClick and enabled, so that a test which picks onEnter or switches the automation off
// makes a real change.
Automation sample(QList<AutomationAction> actions = {})
{
    return {"ID-1", "desk-1", "Morning", "play.fill", AutomationTrigger::onClick, true, std::move(actions)};
}

// Every copy an editor announces through one of its signals.
struct Announced {
    // The connection holds `this`, so an Announced must stay where it was built, and the editor
    // must announce nothing once it is gone. Copies are kept by value and so stay as they were
    // when announced.
    template <typename Signal>
    Announced(AutomationEditor &editor, Signal signal)
    {
        QObject::connect(&editor, signal, [this](const Automation &automation) { copies << automation; });
    }
    qsizetype count() const { return copies.size(); }
    QList<Automation> copies;
};

// last() needs a list that is not empty, so each use follows a check of the count.
Automation lastChange(const Announced &announced)
{
    return announced.copies.last();
}

} // namespace


TEST(AutomationEditorTest, EachKindOfTheAddRowMakesItsAction)
{
    struct Row {
        const char *name;
        Kind kind;
        QString text;
        // The action the row must add, or nullopt when the add button must do nothing.
        std::optional<AutomationAction> made;
    };
    // An app id typed by hand also gives the action its display name: the part after the dots, so
    // "com.example.Editor" becomes "Editor", while "xterm" has no dot and names itself. Text of
    // spaces alone counts as empty for an app id and for a script.
    const Row rows[] = {
        {"app id, trimmed", Kind::openApp, " com.example.Editor\t", A::openApp("com.example.Editor", "Editor")},
        {"app id without a dot", Kind::openApp, "xterm", A::openApp("xterm", "xterm")},
        {"empty app id", Kind::openApp, "  ", std::nullopt},
        {"path", Kind::openPath, "~/Projects", A::openPath("~/Projects")},
        {"address", Kind::openUrl, "https://www.example.com", A::openUrl("https://www.example.com")},
        {"shell", Kind::shell, "echo hi > /tmp/x", A::runShell("echo hi > /tmp/x")},
        {"shell of spaces", Kind::shell, "   ", std::nullopt},
        {"pomodoro ignores text", Kind::pomodoro, "whatever", A::pomodoro(25, 5)},
        {"unnamed session", Kind::sessionStart, "", A::session(A::SessionOp::start)},
        {"named session", Kind::sessionStart, "Focus", A::session(A::SessionOp::start, "Focus")},
        {"pause", Kind::sessionPause, "", A::session(A::SessionOp::pause)},
        {"stop", Kind::sessionStop, "", A::session(A::SessionOp::stop)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        AutomationEditor editor(sample());
        Announced changes(editor, &AutomationEditor::changed);
        editor.setKind(row.kind);
        // The script has a field of its own with room for several lines; the other kinds in the
        // table are typed into the value field, even those that ignore it.
        if (row.kind == Kind::shell)
            editor.scriptField()->setPlainText(row.text);
        else
            editor.valueField()->setText(row.text);
        editor.addButton()->click();
        // A refused add must stay silent too: an announced copy without a new action would still
        // reach the owner as an edit.
        if (!row.made) {
            EXPECT_EQ(changes.count(), 0);
            EXPECT_TRUE(editor.automation().actions.isEmpty());
            continue;
        }
        ASSERT_EQ(changes.count(), 1);
        EXPECT_EQ(lastChange(changes).actions, QList<AutomationAction>{*row.made});
        EXPECT_TRUE(editor.valueField()->text().isEmpty());
        EXPECT_TRUE(editor.scriptField()->toPlainText().isEmpty());
        // Adding empties the fields but keeps the kind, so that several actions of one kind can be
        // added in a row.
        EXPECT_EQ(editor.kindPicker()->currentData().toInt(), int(row.kind));
    }
}

TEST(AutomationEditorTest, PickersFillTheFieldAndAPickedApplicationKeepsItsName)
{
    AutomationEditor editor(sample());
    DesktopEntry firefox;
    firefox.id = "firefox-esr";
    firefox.name = "Firefox ESR";
    // The choosers are replaced by functions that answer at once, as a real dialog would hold up
    // the test. An answer of nullopt stands for a cancelled dialog.
    editor.chooseApplication = [&](QWidget *) { return std::optional<DesktopEntry>(firefox); };
    editor.chooseFile = [](QWidget *) { return std::optional<QString>("/home/me/plan.txt"); };
    editor.chooseFolder = [](QWidget *) { return std::optional<QString>("/home/me/Projects"); };
    editor.chooseUrl = [](QWidget *) { return std::optional<QString>(); };

    editor.setKind(Kind::openApp);
    EXPECT_FALSE(editor.chooseFolderButton()->isVisibleTo(&editor));
    editor.chooseButton()->click();
    // The field shows the id, not the name, so the editor has to remember the picked entry until
    // the add. The id alone would give an action called "firefox-esr", as with "xterm" in the
    // table above.
    EXPECT_EQ(editor.valueField()->text(), "firefox-esr");
    editor.addButton()->click();

    editor.setKind(Kind::openPath);
    EXPECT_TRUE(editor.chooseFolderButton()->isVisibleTo(&editor));
    editor.chooseButton()->click();
    EXPECT_EQ(editor.valueField()->text(), "/home/me/plan.txt");
    // A second pick replaces the first instead of adding to it, so the file chosen before leaves
    // no action behind.
    editor.chooseFolderButton()->click();
    EXPECT_EQ(editor.valueField()->text(), "/home/me/Projects");
    editor.addButton()->click();

    editor.setKind(Kind::openUrl);
    editor.chooseButton()->click(); // cancelled
    EXPECT_TRUE(editor.valueField()->text().isEmpty());

    // The first row proves the remembered name was used; the second shows a path by its last part,
    // "Projects" for /home/me/Projects.
    EXPECT_EQ(editor.actionRowTexts(), (QStringList{"Open Firefox ESR", "Open Projects"}));
}

TEST(AutomationEditorTest, TheScriptFieldIsMonospacedAndAWaitTakesSeconds)
{
    AutomationEditor editor(sample());
    editor.setKind(Kind::shell);
    // QFontInfo describes the font that was really matched, whereas QFont would only repeat what
    // was asked for.
    EXPECT_TRUE(QFontInfo(editor.scriptField()->font()).fixedPitch());
    editor.setKind(Kind::wait);
    editor.waitField()->setValue(2.5);
    editor.addButton()->click();
    EXPECT_EQ(editor.automation().actions, QList<AutomationAction>{A::wait(2.5)});
}

TEST(AutomationEditorTest, AScriptShowsTheWarningUntilItIsRemoved)
{
    AutomationEditor editor(sample({A::pomodoro(25, 5)}));
    EXPECT_FALSE(editor.scriptWarning()->isVisibleTo(&editor));
    Announced changes(editor, &AutomationEditor::changed);
    editor.setKind(Kind::shell);
    editor.scriptField()->setPlainText("make test");
    editor.addButton()->click();
    EXPECT_TRUE(editor.scriptWarning()->isVisibleTo(&editor));
    EXPECT_EQ(editor.scriptWarning()->text(), AutomationEditor::scriptWarningText);
    // One button per action, in the order of the actions: 0 removes the pomodoro and 1 the script
    // just added.
    ASSERT_EQ(editor.removeButtons().size(), 2);

    editor.removeButtons()[1]->click();
    EXPECT_FALSE(editor.scriptWarning()->isVisibleTo(&editor));
    // One change for the add and one for the removal, so a removal is announced like any other
    // edit.
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(lastChange(changes).actions, QList<AutomationAction>{A::pomodoro(25, 5)});
}

TEST(AutomationEditorTest, OldShortcutAndAppleScriptActionsSayWhyTheyCannotRunAndAreNotOffered)
{
    // Neither action can be made in the add row, but an automation may still hold them, so the
    // editor has to show them and not drop them.
    AutomationEditor editor(sample({A::runShortcut("Set Focus"), A::appleScript("beep")}));
    QStringList texts;
    for (const QLabel *label : editor.findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains("Cannot run here: Shortcuts are not available on Linux"));
    EXPECT_TRUE(texts.contains("Cannot run here: AppleScript is not available on Linux"));
    // The warning is not kept for shell scripts: here it shows with no shell action in the list.
    EXPECT_TRUE(editor.scriptWarning()->isVisibleTo(&editor));
    for (int i = 0; i < editor.kindPicker()->count(); ++i) {
        EXPECT_FALSE(editor.kindPicker()->itemText(i).contains("Shortcut"));
        EXPECT_FALSE(editor.kindPicker()->itemText(i).contains("AppleScript"));
    }
}

TEST(AutomationEditorTest, NameTriggerAndEnabledCommitTheWholeCopy)
{
    AutomationEditor editor(sample());
    Announced changes(editor, &AutomationEditor::changed);
    // setText does not emit editingFinished, which a line edit sends on Enter or when it loses
    // focus, so the signal is sent by hand below.
    editor.nameField()->setText("Evening");
    EXPECT_EQ(changes.count(), 0); // typing alone commits nothing
    emit editor.nameField()->editingFinished();
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(lastChange(changes).name, "Evening");

    // Index 0 is the onEnter trigger. The picker commits at once, with no signal sent by hand, and
    // the explanation changes along with it.
    editor.triggerPicker()->setCurrentIndex(0);
    ASSERT_EQ(changes.count(), 2);
    EXPECT_EQ(lastChange(changes).trigger, AutomationTrigger::onEnter);
    EXPECT_EQ(editor.explanationLabel()->text(), "Runs when you arrive at this desktop.");

    editor.enabledToggle()->setChecked(false);
    ASSERT_EQ(changes.count(), 3);
    EXPECT_FALSE(lastChange(changes).isEnabled);
    // The name from the first edit is still there, so the editor builds each copy on the one
    // before and not on the automation it was opened with.
    EXPECT_EQ(lastChange(changes).name, "Evening");
}

TEST(AutomationEditorTest, RunNowAndDeleteAskTheOwnerAndARunShowsEachAction)
{
    AutomationEditor editor(sample({A::openApp("firefox-esr", "Firefox"), A::runShell("false")}));
    // Switched off before the run to show that Run Now still asks for one, and that the copy it
    // hands over carries the current edits, here isEnabled false.
    editor.enabledToggle()->setChecked(false);
    Announced runs(editor, &AutomationEditor::runRequested);
    QStringList deletions;
    QObject::connect(&editor, &AutomationEditor::deleteRequested, [&](const QString &id) { deletions << id; });
    editor.runButton()->click();
    ASSERT_EQ(runs.count(), 1);
    EXPECT_FALSE(runs.copies.first().isEnabled);
    // Only the id goes out; taking the automation out of the store is the owner's part.
    editor.deleteButton()->click();
    ASSERT_EQ(deletions.count(), 1);
    EXPECT_EQ(deletions.first(), "ID-1");

    // The result area opens when the run starts, before there is any report to show.
    editor.showRunning();
    EXPECT_TRUE(editor.runResults()->isVisibleTo(&editor));
    // The last list decides the marks: an action with nullopt gets a tick, one with an error gets
    // a cross and the error after a colon.
    editor.showRunReport({"Morning", 1, {"Run a shell script: Shell script failed: exit 1"},
                          {{"Open Firefox", std::nullopt}, {"Run a shell script", "Shell script failed: exit 1"}}});
    const QString shown = editor.runResults()->text();
    EXPECT_TRUE(shown.contains("\u2713 Open Firefox"));
    EXPECT_TRUE(shown.contains("\u2717 Run a shell script: Shell script failed: exit 1"));
}
