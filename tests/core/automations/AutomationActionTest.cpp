/*
 * Checks the values an automation is made of: its triggers, its actions with their summaries, and
 * the errors they report. An action is built by a factory function, turned into JSON by `toJson`
 * and read back by `fromJson`, which yields either an action or an error text. The tests pin both
 * the exact wording the user sees and the stored form, so a change to either shows up here.
 */
#include "core/automations/Automation.h"
#include "core/automations/AutomationError.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace vorlune;
using A = AutomationAction;

TEST(AutomationTriggerTest, ReadsOnlyExactRawValuesAndListsTriggersInOrder)
{
    EXPECT_EQ(automationTriggerFromRaw("onEnter"), AutomationTrigger::onEnter);
    EXPECT_EQ(automationTriggerFromRaw("onClick"), AutomationTrigger::onClick);
    // The match is exact: neither another case nor a part of the name will do.
    EXPECT_EQ(automationTriggerFromRaw("OnEnter"), std::nullopt);
    EXPECT_EQ(automationTriggerFromRaw("enter"), std::nullopt);
    // The order counts too, as arrays are compared element by element.
    EXPECT_EQ(allAutomationTriggers,
              (std::array{AutomationTrigger::onEnter, AutomationTrigger::onExit, AutomationTrigger::onClick}));
    EXPECT_EQ(label(AutomationTrigger::onExit), "On Exit");
    EXPECT_EQ(explanation(AutomationTrigger::onClick), "Runs only when you press its play button or its shortcut.");
}

TEST(AutomationActionTest, SummariesNameEachKindOfAction)
{
    // The edge cases matter most. An app with no name gives "Open app", but one with an empty name
    // gives "Open " with its trailing space. A path shows its last part, ignoring a slash at the
    // end, while ~ and / have no such part and stay whole. A URL keeps its spaces, and seconds
    // have one decimal.
    const std::vector<std::pair<A, QString>> cases{
        {A::openApp("com.apple.Safari"), "Open app"},
        {A::openApp("com.apple.Safari", "Safari"), "Open Safari"},
        {A::openApp("firefox", ""), "Open "},
        {A::openPath("~/Documents/Reports/"), "Open Reports"},
        {A::openPath("~"), "Open ~"},
        {A::openPath("/"), "Open /"},
        {A::openUrl(" https://example.com "), "Open  https://example.com "},
        {A::runShortcut("Set Focus"), QString::fromUtf8("Run Shortcut \u201CSet Focus\u201D")},
        {A::runShell("rm -rf /tmp/x"), "Run a shell script"},
        {A::appleScript("beep"), "Run an AppleScript"},
        {A::pomodoro(25, 5), "Pomodoro 25/5 min"},
        {A::session(A::SessionOp::start, "Focus"), QString::fromUtf8("Start session \u201CFocus\u201D")},
        {A::session(A::SessionOp::pause), "Pause session"},
        {A::session(A::SessionOp::stop, ""), QString::fromUtf8("Stop session \u201C\u201D")},
        {A::wait(10), "Wait 10.0s"},
        {A::wait(0.5), "Wait 0.5s"},
        {A::wait(2), "Wait 2.0s"},
    };
    for (const auto &[action, summary] : cases) {
        SCOPED_TRACE(summary.toStdString());
        EXPECT_EQ(action.summary(), summary);
    }
}

TEST(AutomationActionTest, OnlyShortcutsShellAndAppleScriptAreScripts)
{
    // One action of each of the nine kinds; a new kind that runs scripts has to be added here and
    // to the count below.
    const std::vector<A> all{A::openApp("a"), A::openPath("/"), A::openUrl("x:"), A::runShortcut("s"),
                             A::runShell("true"), A::appleScript("beep"), A::pomodoro(1, 1),
                             A::session(A::SessionOp::stop), A::wait(1)};
    int scripts = 0;
    for (const A &action : all)
        scripts += action.isScript();
    EXPECT_EQ(scripts, 3);
    EXPECT_FALSE(A::openUrl("https://example.com").isScript());
}

TEST(AutomationActionTest, EqualityTellsAbsentFromEmptyNames)
{
    // A missing name and an empty one lead to different summaries, so they mustn't compare equal.
    EXPECT_NE(A::openApp("id"), A::openApp("id", ""));
    EXPECT_EQ(A::openApp("id", "X"), A::openApp("id", "X"));
    Automation a{"1", "k", "n", "i", AutomationTrigger::onEnter, true, {}};
    Automation b = a;
    // Being switched off is part of an automation's value, not a passing state left out of the
    // comparison.
    b.isEnabled = false;
    EXPECT_NE(a, b);
}

TEST(AutomationActionTest, ErrorsDescribeTimeoutsAndFailures)
{
    EXPECT_EQ(AutomationError::timeout("Wait 45.0s").description(), "Wait 45.0s took too long.");
    EXPECT_EQ(AutomationError::failed("Shell script", "exit 3").description(), "Shell script failed: exit 3");
}

TEST(AutomationActionTest, EveryKindSurvivesAJsonRoundTrip)
{
    // Kinds with an optional name appear both with and without it, since the two are stored
    // differently.
    const std::vector<A> all{A::openApp("a", "App"), A::openApp("b"), A::openPath("~/x"), A::openUrl("x:"),
                             A::runShortcut("s"), A::runShell("true"), A::appleScript("beep"), A::pomodoro(25, 5),
                             A::session(A::SessionOp::pause, "Deep"), A::session(A::SessionOp::stop), A::wait(1.5)};
    for (const A &action : all) {
        SCOPED_TRACE(action.summary().toStdString());
        const QJsonObject json = action.toJson();
        // The kind is the object's only key, and its values sit in the object beneath it.
        EXPECT_EQ(json.size(), 1);
        EXPECT_EQ(A::fromJson(json), action);
    }
    // A missing name is left out altogether, which keeps it apart from an empty one after reading.
    EXPECT_FALSE(A::openApp("b").toJson().value("openApp").toObject().contains("name"));
    // Qt keeps the keys of a JSON object sorted, so `breakMinutes` comes before `minutes`.
    EXPECT_EQ(QJsonDocument(A::pomodoro(25, 5).toJson()).toJson(QJsonDocument::Compact),
              R"({"pomodoro":{"breakMinutes":5,"minutes":25}})");
}

TEST(AutomationActionTest, DecodingIsStrictAboutKindsAndValues)
{
    const auto decode = [](const char *json) { return A::fromJson(QJsonDocument::fromJson(json).object()); };
    // Two known kinds in one object are ambiguous, so neither is taken.
    EXPECT_EQ(decode(R"({"openURL":{"url":"x:"},"runShell":{"script":"true"}})").error(),
              "Invalid number of keys found, expected one.");
    // An unknown key doesn't count as a kind: this object has none and gets the same error as one
    // with two.
    EXPECT_EQ(decode(R"({"comment":"hi"})").error(), "Invalid number of keys found, expected one.");
    // Beside exactly one known kind, unknown keys are ignored at both levels.
    EXPECT_EQ(decode(R"({"openURL":{"url":"x:","extra":1},"comment":"hi"})"), A::openUrl("x:"));
    // A null name reads as a missing one, not as an empty one.
    EXPECT_EQ(decode(R"({"openApp":{"bundleID":"a","name":null}})"), A::openApp("a"));
    EXPECT_EQ(decode(R"({"pomodoro":{"minutes":25.0,"breakMinutes":5}})"), A::pomodoro(25, 5));
    // Minutes must be whole: 25.0 above passes and 25.5 is refused. A whole number out of range is
    // not refused but brought into it, so a break of -3 gives the same action as 0.
    EXPECT_FALSE(decode(R"({"pomodoro":{"minutes":25.5,"breakMinutes":5}})"));
    // Whatever the file holds, the periods stay within a week and above zero.
    EXPECT_EQ(decode(R"({"pomodoro":{"minutes":153722867280912931,"breakMinutes":-3}})"),
              A::pomodoro(A::Pomodoro::longestMinutes, 0));
    // A missing period has no default to fall back on.
    EXPECT_FALSE(decode(R"({"pomodoro":{"minutes":25}})"));
    EXPECT_FALSE(decode(R"({"session":{"op":"Start"}})"));
    // Text that holds a number isn't converted.
    EXPECT_FALSE(decode(R"({"wait":{"seconds":"2"}})"));
}
