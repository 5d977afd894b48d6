/*
 * Checks how changes in the map from displays to desktops become automation runs. The first map
 * only seeds the watcher; later ones are compared with the last settled map once no change has
 * come for the length of the debounce. A display that changes desktop runs the onExit automations
 * of the old one, then the onEnter automations of the new one. The tests feed maps through
 * observe, wait for the runner's reports and read the fake executor's log.
 */
#include "core/automations/AutomationTriggerWatcher.h"
#include "core/automations/AutomationRunner.h"
#include "core/automations/AutomationStore.h"

#include "FakeActionExecutor.h"
#include "ProcessTable.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vorlune;
using namespace std::chrono_literals;
using A = AutomationAction;
using vorlune::testing::eventually;
using Map = AutomationTriggerWatcher::KeyMap;

namespace {

class AutomationTriggerWatcherTest : public ::testing::Test {
protected:
    AutomationTriggerWatcherTest()
    {
        watcher.debounce = 0.02;
        runner.onReport = [this](const AutomationRunReport &) { ++reports; };
        // Each of these desktops gets one automation for arriving and one for leaving, so the log
        // reads as a list of transitions, such as "leaveA" then "arriveB".
        for (const QString desk : {"A", "B", "C", "X", "link:1"}) {
            add(desk, AutomationTrigger::onEnter, "arrive" + desk);
            add(desk, AutomationTrigger::onExit, "leave" + desk);
        }
    }

    // The id also serves as the name and as the application to open, so a line in the log tells
    // which automation ran.
    void add(const QString &desk, AutomationTrigger trigger, const QString &id, bool enabled = true)
    {
        ASSERT_TRUE(store.upsert({id, desk, id, "bolt", trigger, enabled, {A::openApp(id)}}));
    }

    // Lets the quiet period pass and every run started from it end.
    QStringList ranAfterQuiet(int expectedRuns)
    {
        // With no runs expected this is true at once, and the pause below does the real checking.
        // At a debounce of 0.02 s that pause is 3 × 20 + 30 = 90 ms.
        EXPECT_TRUE(eventually([&] { return reports.load() >= expectedRuns; }, 10s));
        // Anything further would have started well within this.
        eventually([] { return false; }, std::chrono::milliseconds(int(watcher.debounce * 1000) * 3 + 30));
        EXPECT_EQ(reports.load(), expectedRuns);
        QStringList ran;
        for (const QString &call : executor.calls())
            ran.append(call.mid(QStringLiteral("openApp ").size()));
        return ran;
    }

    // Counted up from the threads that run automations. Declared before the runner and the
    // watcher, it outlives them and the callback that uses it.
    std::atomic<int> reports{0};
    QTemporaryDir dir;
    AutomationStore store{dir.filePath("automations.json")};
    vorlune::testing::FakeActionExecutor executor;
    AutomationRunner runner{store, executor};
    AutomationTriggerWatcher watcher{runner};
};

} // namespace

TEST_F(AutomationTriggerWatcherTest, TheFirstMapOnlySeeds)
{
    // A separate watcher is used because the fixture has already shortened its own quiet period.
    EXPECT_EQ(AutomationTriggerWatcher(runner).debounce, 0.3);
    watcher.observe({{"Main", "A"}});
    EXPECT_TRUE(watcher.isSeeded());
    EXPECT_EQ(ranAfterQuiet(0), QStringList());
}

TEST_F(AutomationTriggerWatcherTest, ADisplayThatChangesDesktopLeavesBeforeItArrives)
{
    watcher.observe({{"Main", "A"}});
    // Taken before the change is observed, so the time measured below is never shorter than the
    // time the quiet period has been going.
    const auto changed = std::chrono::steady_clock::now();
    watcher.observe({{"Main", "B"}});
    QCoreApplication::processEvents();
    // Nothing before the quiet period, unless a busy machine held this thread up that long.
    if (std::chrono::steady_clock::now() - changed < 20ms) {
        EXPECT_TRUE(executor.calls().isEmpty());
    }
    EXPECT_EQ(ranAfterQuiet(2), (QStringList{"leaveA", "arriveB"}));
    EXPECT_EQ(watcher.settledKeys(), (Map{{"Main", "B"}}));
}

TEST_F(AutomationTriggerWatcherTest, AChangeUndoneWithinTheQuietPeriodRunsNothing)
{
    watcher.observe({{"Main", "A"}});
    watcher.observe({{"Main", "B"}});
    // Back at A, the map equals the settled one again, so nothing is left to leave or to arrive
    // at.
    watcher.observe({{"Main", "A"}});
    EXPECT_EQ(ranAfterQuiet(0), QStringList());
}

TEST_F(AutomationTriggerWatcherTest, OnlyTheLastOfQuickChangesIsActedOn)
{
    watcher.observe({{"Main", "A"}});
    watcher.observe({{"Main", "B"}});
    watcher.observe({{"Main", "C"}});
    // B never settled, so it is neither arrived at nor left; the comparison goes from A straight
    // to C.
    EXPECT_EQ(ranAfterQuiet(2), (QStringList{"leaveA", "arriveC"}));
}

TEST_F(AutomationTriggerWatcherTest, EachChangeRestartsTheQuietPeriod)
{
    // The two pauses of 200 ms below add up to more than 300 ms since B but leave only 200 ms
    // since C. A quiet period that was not restarted would end inside the second pause.
    watcher.debounce = 0.3;
    watcher.observe({{"Main", "A"}});
    watcher.observe({{"Main", "B"}});
    eventually([] { return false; }, 200ms);
    if (watcher.settledKeys() == Map{{"Main", "B"}}) {
        // A busy machine held this thread up past B's quiet period: B settled,
        // and C, the last change, still comes after it.
        watcher.observe({{"Main", "C"}});
        EXPECT_TRUE(eventually([&] { return executor.calls().endsWith("openApp arriveC"); }, 10s));
        return;
    }
    const auto changed = std::chrono::steady_clock::now();
    watcher.observe({{"Main", "C"}});
    eventually([] { return false; }, 200ms);
    // Timers never fire early: 0.3 s after the last change has not passed yet.
    if (std::chrono::steady_clock::now() - changed < 300ms) {
        EXPECT_TRUE(executor.calls().isEmpty());
    }
    EXPECT_EQ(ranAfterQuiet(2), (QStringList{"leaveA", "arriveC"}));
}

TEST_F(AutomationTriggerWatcherTest, AnEqualMapDoesNothing)
{
    watcher.observe({{"Main", "A"}});
    watcher.observe({{"Main", "A"}});
    EXPECT_EQ(ranAfterQuiet(0), QStringList());
}

TEST_F(AutomationTriggerWatcherTest, AddedDisplaysOnlyArriveAndRemovedOnesRunNothing)
{
    watcher.observe({{"Main", "A"}, {"left", "C"}});
    watcher.observe({{"Main", "B"}, {"right", "X"}});
    // Main gives leaveA and arriveB, and the new display "right" gives arriveX. "left" is gone, so
    // no leaveC runs. Only the order within Main is checked, not that between displays.
    const QStringList ran = ranAfterQuiet(3);
    EXPECT_EQ(ran.size(), 3);
    EXPECT_LT(ran.indexOf("leaveA"), ran.indexOf("arriveB"));
    EXPECT_TRUE(ran.contains("arriveX"));
}

TEST_F(AutomationTriggerWatcherTest, MovingToALinkedPairOnlyArrivesThere)
{
    watcher.observe({{"Main", "A"}});
    // "Main" disappears and "linked" is new, so this is a removal and an addition, not a change of
    // desktop, and no leaveA runs.
    watcher.observe({{"linked", "link:1"}});
    EXPECT_EQ(ranAfterQuiet(1), QStringList{"arrivelink:1"});
}

TEST_F(AutomationTriggerWatcherTest, DisabledAndOnClickAutomationsNeverRunByThemselves)
{
    // The fixture stores nothing for D, so these two are all it has, and neither may run on
    // arrival.
    add("D", AutomationTrigger::onEnter, "disabled", false);
    add("D", AutomationTrigger::onClick, "click");
    watcher.observe({{"Main", "C"}});
    watcher.observe({{"Main", "D"}});
    EXPECT_EQ(ranAfterQuiet(1), QStringList{"leaveC"});
}

TEST_F(AutomationTriggerWatcherTest, AnAutomationAddedDuringTheQuietPeriodRuns)
{
    watcher.observe({{"Main", "C"}});
    watcher.observe({{"Main", "D"}});
    // Stored only after the change was observed: automations are looked up when the quiet period
    // ends, not when the map comes in.
    add("D", AutomationTrigger::onEnter, "lateD");
    EXPECT_EQ(ranAfterQuiet(2), (QStringList{"leaveC", "lateD"}));
}

TEST_F(AutomationTriggerWatcherTest, ResetSeedsAgain)
{
    watcher.observe({{"Main", "A"}});
    watcher.observe({{"Main", "B"}});
    // This drops both the pending change to B and the settled map, so C below is a new seed and
    // not a move away from A.
    watcher.reset();
    EXPECT_FALSE(watcher.isSeeded());
    watcher.observe({{"Main", "C"}});
    EXPECT_EQ(ranAfterQuiet(0), QStringList());
}

TEST_F(AutomationTriggerWatcherTest, AChangeWhileFiringCancelsTheRunsUnderWayAndRunsNoTransitionTwice)
{
    // Stored after the fixture's automation for leaving A, so leaveA runs first and this one then
    // holds up the transition.
    ASSERT_TRUE(store.upsert({"blockA", "A", "Block", "bolt", AutomationTrigger::onExit, true, {A::runShell("block")}}));
    std::mutex mutex;
    QStringList failures;
    // This takes the place of the fixture's callback, so it has to count the reports itself.
    runner.onReport = [&](const AutomationRunReport &report) {
        std::lock_guard lock(mutex);
        failures += report.failures;
        ++reports;
    };
    watcher.observe({{"Main", "A"}});
    watcher.observe({{"Main", "B"}});
    // Only once the script is blocking is the transition from A to B surely under way; an earlier
    // change would merely restart the quiet period.
    ASSERT_TRUE(eventually([&] { return executor.calls().contains("runShell block"); }));
    watcher.observe({{"Main", "C"}});

    // The five are leaveA, the blocked script, arriveB, leaveB and arriveC. The interrupted move
    // to B is still completed, and the move to C follows from there.
    ASSERT_TRUE(eventually([&] { return reports.load() == 5; }));
    eventually([] { return false; }, 100ms);
    const QStringList calls = executor.calls();
    EXPECT_EQ(calls.size(), 5);
    EXPECT_EQ(calls.mid(0, 2), (QStringList{"openApp leaveA", "runShell block"}));
    for (const char *call : {"openApp arriveB", "openApp leaveB", "openApp arriveC"})
        EXPECT_EQ(calls.count(call), 1) << call;
    EXPECT_LT(calls.indexOf("openApp leaveB"), calls.indexOf("openApp arriveC"));
    std::lock_guard lock(mutex);
    // The script ends by cancellation and not by its time limit, which would give another message.
    EXPECT_TRUE(failures.contains("Run a shell script: The action was cancelled.")) << failures.join(" | ").toStdString();
}
