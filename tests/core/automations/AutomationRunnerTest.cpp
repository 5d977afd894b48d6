/*
 * Runs automations against a fake executor that logs each action as a line of text, and checks the
 * order of the actions, the report, the time limit and cancellation. A call to run returns its
 * report once the actions are through, while start and runAll may return earlier, so their tests
 * poll with eventually before they compare. The last test puts the real executor in place of the
 * fake, to see that the time limit reaches actual processes.
 */
#include "core/automations/AutomationRunner.h"
#include "core/automations/AutomationStore.h"
#include "core/automations/ChildSessions.h"
#include "core/automations/SystemActionExecutor.h"

#include "FakeActionExecutor.h"
#include "ProcessTable.h"
#include "platform/fake/SilentNotificationSender.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vorlune;
using namespace std::chrono_literals;
using A = AutomationAction;
using vorlune::testing::eventually;

namespace {

// Members are built in the order they are declared and destroyed in reverse, so the runner comes
// after the store and the executor it is given and goes before them.
class AutomationRunnerTest : public ::testing::Test {
protected:
    // The id is derived from the name: "Work" gets "ID-Work". Most tests hand the result straight
    // to the runner, without storing it.
    static Automation automation(QString name, QList<A> actions)
    {
        return {"ID-" + name, "desk", name, "bolt", AutomationTrigger::onClick, true, std::move(actions)};
    }

    QTemporaryDir dir;
    AutomationStore store{dir.filePath("automations.json")};
    vorlune::testing::FakeActionExecutor executor;
    AutomationRunner runner{store, executor};
};

} // namespace

TEST_F(AutomationRunnerTest, AnAutomationWithoutActionsReportsNothingDone)
{
    EXPECT_EQ(runner.actionTimeout, 30.0);
    const AutomationRunReport report = runner.run(automation("Empty", {}));
    // Having nothing to do is no failure: zero successes with an empty list of failures still
    // makes ok() true.
    EXPECT_EQ(report, (AutomationRunReport{"Empty", 0, {}, {}}));
    EXPECT_TRUE(report.ok());
}

TEST_F(AutomationRunnerTest, RunsEveryActionInOrderAndReportsEachFailure)
{
    std::vector<AutomationRunReport> reported;
    runner.onReport = [&](const AutomationRunReport &r) { reported.push_back(r); };
    // The fake fails a script that starts with "fail:" and gives the rest as the reason. Of these
    // six actions that one fails and five succeed.
    const AutomationRunReport report = runner.run(automation(
        "Work", {A::openApp("firefox", "Firefox"), A::runShell("fail:exit 3"), A::openUrl("https://example.com"),
                 A::pomodoro(25, 5), A::session(A::SessionOp::start), A::wait(0.01)}));

    // Five lines for six actions: the wait leaves none in the executor's log, though it counts as
    // a step and as a success.
    EXPECT_EQ(executor.calls(), (QStringList{"openApp firefox", "runShell fail:exit 3", "openUrl https://example.com",
                                             "pomodoro 25/5", "session start <none>"}));
    EXPECT_EQ(report.automation, QStringLiteral("Work"));
    EXPECT_EQ(report.succeeded, 5);
    // A failure is the step's title, a colon and the message; the steps below keep title and
    // message apart.
    EXPECT_EQ(report.failures, QStringList{"Run a shell script: Shell script failed: exit 3"});
    ASSERT_EQ(report.steps.size(), 6);
    EXPECT_EQ(report.steps[0], (AutomationRunReport::Step{"Open Firefox", std::nullopt}));
    EXPECT_EQ(report.steps[1], (AutomationRunReport::Step{"Run a shell script", "Shell script failed: exit 3"}));
    EXPECT_FALSE(report.ok());
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], report);
}

TEST_F(AutomationRunnerTest, AnActionOverItsTimeLimitFailsAndTheRunGoesOn)
{
    // Seconds apart, so that a busy machine cannot make the quick action late too.
    runner.actionTimeout = 2.0;
    // The limit holds for each action, not for the run: the script and the wait each use up their
    // own 2 seconds, and the last action still gets its turn.
    const AutomationRunReport report =
        runner.run(automation("Slow", {A::runShell("block"), A::wait(30), A::openApp("after")}));
    EXPECT_EQ(report.succeeded, 1);
    // The title appears twice because the time limit's message names the action itself.
    EXPECT_EQ(report.failures, (QStringList{"Run a shell script: Run a shell script took too long.",
                                            "Wait 30.0s: Wait 30.0s took too long."}));
    EXPECT_EQ(executor.calls().last(), "openApp after");
}

TEST_F(AutomationRunnerTest, TheNextActionWaitsForATimedOutOperationToReturn)
{
    runner.actionTimeout = 2.0;
    const AutomationRunReport report = runner.run(automation("Stubborn", {A::runShell("stubborn:4000"), A::openApp("next")}));
    EXPECT_EQ(report.failures, QStringList{"Run a shell script: Run a shell script took too long."});
    // The script is reported as failed once its limit passes, yet "stubborn done" is logged before
    // "openApp next": the runner holds the next action back until the operation has returned, so
    // two never overlap.
    EXPECT_EQ(executor.calls(), (QStringList{"runShell stubborn:4000", "stubborn done", "openApp next"}));
}

TEST_F(AutomationRunnerTest, CancellingARunFailsTheRemainingActionsWithoutSkippingThem)
{
    std::stop_source stop;
    // Stopping before the run begins makes the outcome of the wait certain, with no race against
    // its 10 seconds.
    stop.request_stop();
    const AutomationRunReport report = runner.run(automation("Gone", {A::wait(10), A::openApp("x")}), stop.get_token());
    // The sum shows that both actions are accounted for, without fixing whether opening the
    // application still succeeds after the stop.
    EXPECT_EQ(report.succeeded + report.failures.size(), 2);
    EXPECT_EQ(report.failures.first(), "Wait 10.0s: The action was cancelled.");
}

TEST_F(AutomationRunnerTest, StartedRunsProceedOffTheCallingThreadAndEachReports)
{
    // Reports arrive on other threads, so the mutex guards both lists, here and in the polling
    // below.
    std::mutex mutex;
    QStringList names;
    std::vector<std::thread::id> threads;
    runner.onReport = [&](const AutomationRunReport &r) {
        std::lock_guard lock(mutex);
        names.append(r.automation);
        threads.push_back(std::this_thread::get_id());
    };
    runner.start(automation("One", {A::wait(0.05)}));
    runner.start(automation("Two", {A::openApp("x")}));
    ASSERT_TRUE(eventually([&] { std::lock_guard lock(mutex); return names.size() == 2; }));
    std::lock_guard lock(mutex);
    // The first automation waits 50 ms, so the second may well report before it; comparing sets
    // leaves the order open.
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()), (QSet<QString>{"One", "Two"}));
    for (const auto &id : threads)
        EXPECT_NE(id, std::this_thread::get_id());
}

TEST_F(AutomationRunnerTest, RunAllRunsTheEnabledAutomationsOfADesktopInStoredOrder)
{
    Automation first{"1", "desk", "First", "i", AutomationTrigger::onEnter, true, {A::openApp("first")}};
    Automation disabled{"2", "desk", "Off", "i", AutomationTrigger::onEnter, false, {A::openApp("off")}};
    Automation second{"3", "desk", "Second", "i", AutomationTrigger::onEnter, true, {A::openApp("second")}};
    Automation onClick{"4", "desk", "Click", "i", AutomationTrigger::onClick, true, {A::openApp("click")}};
    for (const Automation &a : {first, disabled, second, onClick})
        ASSERT_TRUE(store.upsert(a));
    // Of the four, "Off" is disabled and "Click" has another trigger, so the first and third are
    // left, in the order they were stored.
    runner.runAll("desk", AutomationTrigger::onEnter);
    ASSERT_TRUE(eventually([&] { return executor.calls().size() == 2; }));
    EXPECT_EQ(executor.calls(), (QStringList{"openApp first", "openApp second"}));
}

TEST_F(AutomationRunnerTest, TheTimeLimitStopsARealChildProcess)
{
    fake::SilentNotificationSender sender;
    NotificationScheduler scheduler(sender);
    ChildSessions children;
    SystemActionExecutor system(scheduler, children);
    AutomationRunner live(store, system);
    // Seconds for a real login shell to start on a busy machine, far less than the sleep.
    live.actionTimeout = 10.0;
    // An unusual number of seconds lets the process table tell these sleeps from those of other
    // tests.
    const QString marker = vorlune::testing::uniqueSleepSeconds();
    // One sleep runs in the background and one in the foreground, so ending the shell alone would
    // leave processes behind. The second script then shows that an ordinary exit code is still
    // reported after a timeout.
    const AutomationRunReport report =
        live.run(automation("Shell", {A::runShell("sleep " + marker + " & sleep " + marker + "; exit 0"), A::runShell("exit 7")}));
    EXPECT_EQ(report.failures, (QStringList{"Run a shell script: Run a shell script took too long.",
                                            "Run a shell script: Shell script failed: exit 7"}));
    EXPECT_TRUE(eventually([&] { return vorlune::testing::processesWith("sleep " + marker) == 0; }));
}
