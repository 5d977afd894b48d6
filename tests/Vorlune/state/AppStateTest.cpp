/*
 * Runs a complete AppState against a fake window server, a fake helper window host and hand-driven
 * clocks, and checks what comes out: switches, announcements, toasts, moved data, automation runs
 * and tracking rows. A test normally calls build(), acts through the state or moves a display on
 * the fake server, and then lets the catalog refresh so that the change is seen. A completed
 * switchTo() leaves its refresh queued on the fake clock, so runPosted() has to come before checks
 * that depend on it. Automations run for real and are waited for with waitFor(). Settings, files
 * and environment entries that must count from the start are prepared before build().
 */
#include "Vorlune/FakeAppStateTest.h"
#include "Vorlune/state/AppSettings.h"
#include "Vorlune/state/AppState.h"
#include "Vorlune/state/StoredShortcuts.h"
#include "Vorlune/state/SystemLog.h"
#include "core/automations/AutomationRunner.h"
#include "core/automations/AutomationStore.h"
#include "core/automations/AutomationTriggerWatcher.h"
#include "core/catalog/DesktopCatalog.h"
#include "core/catalog/NameStore.h"
#include "core/switching/SessionState.h"
#include "core/spaces/SystemEvents.h"
#include "core/switching/LinkedSwitcher.h"
#include "core/switching/SpaceSwitcher.h"
#include "core/tracking/IdleMonitor.h"
#include "core/tracking/NotesStore.h"
#include "core/tracking/TrackingStore.h"
#include "core/tracking/UsageSampler.h"
#include "platform/fake/FakeHelperWindowHost.h"
#include "platform/fake/FakeWindowServer.h"
#include "platform/fake/ManualClock.h"
#include "support/LogLines.h"
#include "support/WaitUntil.h"

#include <QThread>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <SQLiteCpp/Database.h>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vorlune;
using namespace vorlune::app;
using fake::FakeWindowServer;

namespace {

const QString displayA = FakeWindowServer::displayA;
const QString displayB = FakeWindowServer::displayB;

// Holds the fakes a test can steer and the lists that record what the state reports. The state,
// settings, fakes, temporary folder and log lines it uses are inherited from FakeAppStateTest.
class AppStateTest : public vorlune::test::FakeAppStateTest {
protected:
    // Starts from the shared fake environment and replaces the parts these tests steer. The
    // lambdas read the fixture's fields at the moment of the call, so a test can change
    // idleSeconds or frontmost after the state is built.
    AppEnvironment environment()
    {
        AppEnvironment env = fakes.environment();
        env.helperWindowHost = helperHost;
        env.secondsSinceInput = [this] { return idleSeconds; };
        env.frontmostApplication = [this] { return frontmost; };
        env.clock = clock;
        // The switcher gets a clock of its own, so advancing the main clock to run posted tasks
        // does not move the switcher's time.
        env.switchRuntime.clock = switchClock;
        env.showToast = [this](const QString &text, double seconds) { toasts << std::make_pair(text, seconds); };
        return env;
    }

    // Builds the state from the given environment, or from environment() when none is passed. A
    // test that needs a changed environment takes environment(), edits it and moves it in. The
    // engine and the announcement hook are attached after the constructor has returned, so neither
    // takes part in what the constructor does itself.
    void build(std::optional<AppEnvironment> env = std::nullopt)
    {
        state = std::make_unique<AppState>(*settings, env ? std::move(*env) : environment());
        // The engine works on the same fake server that the catalog reads, so a switch that lands
        // is visible to the next refresh. Its calls list records the displays asked for, in order,
        // including those it refuses.
        engine = std::make_shared<vorlune::test::LandingEngine>(*fakes.server);
        engine->result = SwitchResult{true, EngineKind::helperWindow, 2, 0.25};
        // With the override set, switches go through this one engine; a test that wants the
        // switcher's own engines resets it.
        state->switcher().engineOverride = QList<std::shared_ptr<SpaceSwitching>>{engine};
        state->onDesktopSwitched = [this](const Desktop &desktop) { announced << desktop.displayName(); };
    }

    // Runs the tasks posted to the main thread (no delay), and what they post in turn.
    int runPosted() { return clock->advance(0); }

    // Turns a switch with a completion callback into a plain return value. It passes start a
    // completion that stores the outcome, then waits up to 5 seconds. On a timeout the expectation
    // fails and a cancelled failure is returned, so callers can test the result without meeting an
    // empty optional.
    template <typename Start>
    SwitchOutcome await(Start start)
    {
        std::optional<SwitchOutcome> outcome;
        start([&](SwitchOutcome result) { outcome = std::move(result); });
        EXPECT_TRUE(vorlune::test::waitUntil([&] { return outcome.has_value(); }, 5000));
        return outcome.value_or(std::unexpected(SwitchFailure::cancelled()));
    }

    // Waits up to 10 seconds for work that the fake clocks do not drive, such as shell commands.
    // It returns false on a timeout without recording a failure, so the caller must assert the
    // result.
    static bool waitFor(const std::function<bool()> &condition) { return vorlune::test::waitUntil(condition, 10000); }

    // The catalog key of a space id. In these tests ids below 100 are on display A and ids above
    // 100 on display B: key(2) is on A, key(102) on B.
    QString key(quint64 id) const { return FakeWindowServer::spaceUuid(id); }

    // An automation of desktop 1, run when clicked; its id is its name's first letter.
    Automation clicked(const QString &name, QList<AutomationAction> actions, bool enabled = true) const
    {
        return Automation{name.left(1), key(1), name, QStringLiteral("sun"), AutomationTrigger::onClick, enabled,
                          std::move(actions)};
    }

    // Names desktop A-2 and B-2 "Mail" and links them; returns the link key.
    QString linkMailDesktops()
    {
        // Linked mode is switched on before the link is made. The state must already be built,
        // because the rename and the link go through its catalog.
        settings->setDisplayLinkMode(DisplayLinkMode::linked);
        EXPECT_TRUE(state->catalog().rename(key(2), QStringLiteral("Mail")));
        // Looked up after the rename, so the desktop handed to link() is the renamed one.
        const auto first = state->catalog().desktopForKey(key(2));
        const auto linked = state->catalog().links().link(*first, key(102), displayB);
        EXPECT_TRUE(linked) << (linked ? "" : linked.error().description().toStdString());
        // If linking fails, the expectation above has recorded the reason and the caller gets an
        // empty key.
        return linked.value_or(QString());
    }

    QStringList linesStartingWith(const QString &prefix) const { return vorlune::test::linesStartingWith(logLines, prefix); }

    // Shared with the environment, so a test can count the open windows and react when one is
    // activated.
    std::shared_ptr<fake::FakeHelperWindowHost> helperHost = std::make_shared<fake::FakeHelperWindowHost>();
    // Drives posted tasks and gives the wall time of tracking rows. The fixed start makes interval
    // times exact values to compare.
    std::shared_ptr<fake::ManualClock> clock = std::make_shared<fake::ManualClock>(QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC));
    std::shared_ptr<fake::ManualClock> switchClock = std::make_shared<fake::ManualClock>();
    double idleSeconds = 0;
    // Appears as the application name of tracked intervals and at the end of the settle log line.
    std::optional<FrontmostApp> frontmost = FrontmostApp{QStringLiteral("org.example.Editor"), QStringLiteral("Editor")};
    std::shared_ptr<vorlune::test::LandingEngine> engine;
    // Display names of the announced desktops in the order they were announced, repeats included.
    QStringList announced;
    // Each toast's text with the seconds it was asked to stay.
    QList<std::pair<QString, double>> toasts;
};

} // namespace

TEST_F(AppStateTest, ASwitchIsAnnouncedOnceWhateverRefreshesFollow)
{
    build();
    EXPECT_TRUE(announced.isEmpty()); // the first snapshot only records what is current
    // The new name differs from the default one, so the announcement below proves that the name is
    // read from the catalog.
    state->catalog().rename(key(3), QStringLiteral("Code"));

    const auto outcome = await([&](SwitchCompletion done) { state->switchTo(key(3), done); });
    ASSERT_TRUE(outcome);
    EXPECT_EQ(engine->calls, QStringList{displayA});
    EXPECT_EQ(runPosted(), 1); // the refresh is queued, not run inside the switch
    // Neither the system event nor another refresh may announce the desktop again, since display A
    // still shows the same one.
    emit fakes.events.activeDesktopChanged();
    state->catalog().refresh();
    EXPECT_EQ(announced, QStringList{QStringLiteral("Code")});
    EXPECT_EQ(state->lastCurrentKeys().at(displayA), key(3));

    // Two unlinked displays changing in one refresh are both announced, in catalog order.
    fakes.server->setCurrentSpace(displayB, 103);
    // Display B moved first, yet Desktop 1 of display A is expected before Desktop 3 of display B
    // (space 103), so the order does not depend on which display moved first.
    fakes.server->setCurrentSpace(displayA, 1);
    state->catalog().refresh();
    EXPECT_EQ(announced, (QStringList{QStringLiteral("Code"), QStringLiteral("Desktop 1"), QStringLiteral("Desktop 3")}));
}

TEST_F(AppStateTest, AFailedSwitchQueuesNoRefreshAndUnknownKeysReachTheSwitcher)
{
    build();
    // This form of key names a space by its id: 999 matches no space and fails with
    // targetNotInSnapshot, while 2 below lands on space 2 of display A.
    const auto missing = await([&](SwitchCompletion done) { state->switchTo(QStringLiteral("unkeyed:999"), done); });
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().is(SwitchError::Kind::targetNotInSnapshot));
    // The failed switch left nothing in the queue; a successful one would have posted one refresh.
    EXPECT_EQ(runPosted(), 0);

    const auto unkeyed = await([&](SwitchCompletion done) { state->switchTo(QStringLiteral("unkeyed:2"), done); });
    EXPECT_TRUE(unkeyed);
    EXPECT_EQ(fakes.server->display(displayA)->current, 2u);
}

TEST_F(AppStateTest, ALinkKeySwitchesItsGroupAndTheGroupsNoticesReachTheToastAndTheOverlay)
{
    build();
    const QString linkKey = linkMailDesktops();
    ASSERT_TRUE(linkKey.startsWith(QStringLiteral("link:")));
    QStringList settled;
    state->onLinkedSwitchSettled = [&](const Desktop &desktop, const QList<SwitchSettle::Entry> &entries) {
        settled << desktop.display.uuid + QStringLiteral(": %1 displays").arg(entries.size());
    };
    // Display B refuses with the error for 3 attempts, which supplies the wording of the toast
    // below. Display A still lands, so the switch as a whole counts as a success.
    engine->refuse.insert({displayB, SwitchError::notLanded(3)});

    const auto outcome = await([&](SwitchCompletion done) { state->switchTo(linkKey, done); });
    ASSERT_TRUE(outcome);
    // The refused display is in the list too, because a call is recorded whether or not it lands.
    EXPECT_EQ(engine->calls, (QStringList{displayA, displayB}));
    EXPECT_EQ(linesStartingWith(QStringLiteral("Vorlune linked switch: ")).size(), 3);
    EXPECT_EQ(toasts, (QList<std::pair<QString, double>>{
                          {QStringLiteral("Right did not follow: Could not switch after 3 attempts."), 2.2}}));
    // One refresh is queued after the switch; it announces the desktop reached.
    EXPECT_EQ(runPosted(), 1);
    EXPECT_EQ(announced, QStringList{QStringLiteral("Mail")});
    // The settle report is due one second after the switch. It has an entry for both displays,
    // including the one that did not follow.
    clock->advance(1.0);
    EXPECT_EQ(settled, QStringList{displayA + QStringLiteral(": 2 displays")});
    // Display A, called Left here, stayed on Mail; display B, called Right, never left Desktop 1
    // and is logged as having gone elsewhere.
    EXPECT_EQ(linesStartingWith(QStringLiteral("Vorlune linked switch settle +1s: Left on Mail; Right LEFT for Desktop 1; frontmost Editor")).size(), 1);
}

TEST_F(AppStateTest, JumpBackReturnsAndBringsALinkedPartnerAlong)
{
    build();
    const QString linkKey = linkMailDesktops();
    ASSERT_TRUE(await([&](SwitchCompletion done) { state->switchTo(linkKey, done); }));
    // Running the queued refresh between the two switches lets the catalog see Mail as the current
    // desktop before desktop 3 takes its place.
    runPosted();
    ASSERT_TRUE(await([&](SwitchCompletion done) { state->switchTo(key(3), done); }));
    runPosted();
    EXPECT_EQ(fakes.server->display(displayA)->current, 3u);
    // Display B moved on by itself meanwhile.
    fakes.server->setCurrentSpace(displayB, 103);
    // The catalog now knows display B is on space 103, so the jump back must move it to 102 as
    // well as move display A from 3 to 2.
    state->catalog().refresh();
    // Cleared so that the calls checked below belong to the jump back alone.
    engine->calls.clear();
    const int refreshes = state->catalog().refreshCount();

    const auto back = await([&](SwitchCompletion done) { state->switchBack(done); });
    ASSERT_TRUE(back);
    EXPECT_EQ(fakes.server->display(displayA)->current, 2u);
    EXPECT_EQ(fakes.server->display(displayB)->current, 102u);
    EXPECT_EQ(engine->calls, (QStringList{displayA, displayB}));
    // Both refreshes happened before the completion was awaited to its end, as runPosted() is not
    // called here. A jump back without a linked partner makes one.
    EXPECT_EQ(state->catalog().refreshCount(), refreshes + 2);
}

TEST_F(AppStateTest, JumpBackWithoutLinksIsOneSwitch)
{
    build();
    ASSERT_TRUE(await([&](SwitchCompletion done) { state->switchTo(key(3), done); }));
    runPosted();
    engine->calls.clear();
    const int refreshes = state->catalog().refreshCount();
    const auto back = await([&](SwitchCompletion done) { state->switchBack(done); });
    ASSERT_TRUE(back);
    EXPECT_EQ(fakes.server->display(displayA)->current, 1u);
    EXPECT_EQ(engine->calls, QStringList{displayA});
    // Unlike switchTo(), the jump back has already refreshed by the time it completes, so nothing
    // is left in the queue and the count below has grown by exactly one.
    EXPECT_EQ(runPosted(), 0);
    EXPECT_EQ(state->catalog().refreshCount(), refreshes + 1);
}

TEST_F(AppStateTest, TheCarriedWindowSwitchPicksTheDisplayIgnoringCase)
{
    build();
    const QString linkKey = linkMailDesktops();
    // Stands in for the desktop following an activated window: the first space the window is on
    // becomes current. A window that is unknown or on no space changes nothing.
    helperHost->onActivateWindow = [this](qint64 window) {
        const auto it = helperHost->spacesOf.find(quint32(window));
        if (it != helperHost->spacesOf.end() && !it->second.isEmpty()) {
            const quint64 space = it->second.front();
            // The id tells the display: 102 goes to display B, 2 to display A.
            fakes.server->setCurrentSpace(space > 100 ? displayB : displayA, space);
        }
    };
    // Without the override the switcher picks its own engine, which lets the test check that
    // helper windows carried out the switch.
    state->switcher().engineOverride.reset();
    int landed = 0;
    const auto outcome = await([&](SwitchCompletion done) {
        // The display id is passed in lower case and must still select display B's member of the
        // link. The landed callback has to run once, separately from the completion.
        state->switchCarryingWindow(linkKey, displayB.toLower(), [&] { ++landed; }, done);
    });
    ASSERT_TRUE(outcome) << outcome.error().description().toStdString();
    EXPECT_EQ(outcome->engine, EngineKind::helperWindow);
    EXPECT_EQ(landed, 1);
    EXPECT_EQ(fakes.server->display(displayB)->current, 102u);
    // The partner display follows in a separate operation.
    state->switcher().engineOverride = QList<std::shared_ptr<SpaceSwitching>>{engine};
    // The landing engine is back in place before the posted task starts the partner's switch, so
    // display A follows through it.
    runPosted();
    EXPECT_TRUE(waitFor([&] { return fakes.server->display(displayA)->current == 2u; }));
}

TEST_F(AppStateTest, AKeysNoteAndAutomationsMoveToAnotherKey)
{
    build();
    // Not a key built from a space id: the move goes by key text, so data kept under a desktop
    // that is no longer there can be rescued.
    const QString from = QStringLiteral("GONE-1");
    ASSERT_TRUE(state->notes().saveContent(QStringLiteral("<p>groceries</p>"), from));
    const Automation kept{QStringLiteral("K"), from, QStringLiteral("Kept"), QStringLiteral("bolt"),
                          AutomationTrigger::onClick, true, {}};
    ASSERT_TRUE(state->automations().upsert(kept));
    state->moveDesktopData(from, key(2));
    EXPECT_FALSE(state->notes().hasNote(from));
    EXPECT_EQ(state->notes().loadContent(key(2)), QStringLiteral("<p>groceries</p>"));
    EXPECT_TRUE(state->automations().automationsForSpaceKey(from).isEmpty());
    ASSERT_EQ(state->automations().automationsForSpaceKey(key(2)).size(), 1);
    // The same id under the new key, with nothing left under the old one, shows that the
    // automation was moved and not duplicated.
    EXPECT_EQ(state->automations().automationsForSpaceKey(key(2)).front().id, QStringLiteral("K"));
}

TEST_F(AppStateTest, LeaveAutomationsRunBeforeArriveAutomations)
{
    build();
    // A shorter debounce lets the change of desktop settle soon, well inside the wait below.
    state->automationWatcher().debounce = 0.01;
    const QString log = dir.filePath(QStringLiteral("order.log"));
    // Both scripts append to one file, so the order of its lines is the order of the runs. Going
    // from desktop 1 to desktop 3 sets off both automations at once.
    Automation leave{QStringLiteral("L"), key(1), QStringLiteral("Leave one"), QStringLiteral("bolt"),
                     AutomationTrigger::onExit, true,
                     {AutomationAction::runShell(QStringLiteral("echo leave >> '%1'").arg(log))}};
    Automation arrive{QStringLiteral("A"), key(3), QStringLiteral("Arrive three"), QStringLiteral("bolt"),
                      AutomationTrigger::onEnter, true,
                      {AutomationAction::runShell(QStringLiteral("echo arrive >> '%1'").arg(log))}};
    ASSERT_TRUE(state->automations().upsert(leave));
    ASSERT_TRUE(state->automations().upsert(arrive));

    ASSERT_TRUE(await([&](SwitchCompletion done) { state->switchTo(key(3), done); }));
    runPosted();
    // Gives an empty string while the file does not exist yet, so the wait below counts zero lines
    // and keeps polling.
    auto contents = [&] {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    // Compared only after both lines have ended; an earlier read could see one line and say
    // nothing about the order.
    ASSERT_TRUE(waitFor([&] { return contents().count(u'\n') == 2; })) << contents().toStdString();
    EXPECT_EQ(contents(), QStringLiteral("leave\narrive\n"));
}

TEST_F(AppStateTest, AFailedAutomationRunShowsItsNameAndTheFirstFailure)
{
    build();
    // Both actions fail, the second with exit code 3, so the toast shows which of the two failures
    // is picked.
    Automation automation = clicked(QStringLiteral("Morning"), {AutomationAction::appleScript(QStringLiteral("beep")),
                                                                AutomationAction::runShell(QStringLiteral("exit 3"))});
    state->runAutomation(automation);
    ASSERT_TRUE(waitFor([&] { return !toasts.isEmpty(); }));
    // The name, then the first failure only.
    EXPECT_TRUE(toasts[0].first.startsWith(QStringLiteral("Morning: "))) << toasts[0].first.toStdString();
    EXPECT_TRUE(toasts[0].first.endsWith(QStringLiteral("AppleScript is not available on Linux")))
        << toasts[0].first.toStdString();
    EXPECT_EQ(toasts[0].second, 2.2);

    // The successful run adds no toast, so the count goes from 1 to 2 through the failing run
    // alone.
    Automation fine = automation;
    fine.actions = {AutomationAction::runShell(QStringLiteral("true"))};
    state->runAutomation(fine);
    state->runAutomation(automation);
    ASSERT_TRUE(waitFor([&] { return toasts.size() == 2; }));
}

TEST_F(AppStateTest, ABreakNotificationThatCannotBeShownIsToldWithItsTitle)
{
    // Refuses every notification with a fixed reason, which must turn up in the toast after the
    // notification's title.
    class Refusing : public NotificationSender {
    public:
        std::expected<quint32, QString> send(const QString &, const QString &, quint32) override
        {
            return std::unexpected(QStringLiteral("No notification daemon answers."));
        }
    } refusing;
    AppEnvironment env = environment();
    env.notifications = &refusing;
    build(std::move(env));
    state->runAutomation(clicked(QStringLiteral("Focus"), {AutomationAction::pomodoro(0, 5)}));
    ASSERT_TRUE(waitFor([&] { return !toasts.isEmpty(); }));
    EXPECT_EQ(toasts[0].first, "“Break time” could not be shown: No notification daemon answers.");
    // The environment holds a plain pointer to refusing, a local of this test, while the state
    // belongs to the fixture and would outlive it. The state must be destroyed first.
    state.reset();
}

TEST_F(AppStateTest, ARunAskedForWithAReceiverHearsEveryActionOnTheMainThreadWhileTheReceiverLives)
{
    build();
    // The last argument disables the automation, yet it runs: an explicit request does not depend
    // on the enabled flag.
    const Automation automation = clicked(QStringLiteral("Check"),
                                          {AutomationAction::runShell(QStringLiteral("true")),
                                           AutomationAction::runShortcut(QStringLiteral("Set Focus"))},
                                          false);
    QObject receiver;
    QList<AutomationRunReport> heard;
    state->runAutomation(automation, &receiver, [&](const AutomationRunReport &report) {
        // The callback has to arrive on the receiver's thread, here the main one, so it can touch
        // the local list without a lock.
        EXPECT_EQ(QThread::currentThread(), receiver.thread());
        heard << report;
    });
    ASSERT_TRUE(waitFor([&] { return !heard.isEmpty(); }));
    ASSERT_EQ(heard[0].steps.size(), 2);
    // Steps are in the order of the actions: the shell command has no failure, the shortcut
    // carries its reason. The first step's success is reported as well.
    EXPECT_FALSE(heard[0].steps[0].failure);
    EXPECT_EQ(heard[0].steps[1].failure, QStringLiteral("Shortcut failed: Shortcuts are not available on Linux"));

    // A receiver gone before the run ends hears nothing.
    auto gone = std::make_unique<QObject>();
    bool called = false;
    state->runAutomation(automation, gone.get(), [&](const AutomationRunReport &) { called = true; });
    // Destroyed right after the request, before this test lets the event loop run again.
    gone.reset();
    ASSERT_TRUE(waitFor([&] { return toasts.size() == 2; })); // both runs report their failure as usual
    // Delivers whatever is still queued, so a callback that wrongly survived its receiver would
    // show up before the check.
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

TEST_F(AppStateTest, TrackingOpensAnIntervalForTheDesktopSwitchedToAndClosesItWhenLeaving)
{
    build();
    ASSERT_NE(state->sampler(), nullptr);
    const QDateTime start = clock->wallNow();
    // Moves the wall time without running tasks. The expected rows are desktop 1 from 0 to 90
    // seconds, desktop 3 from 90 to 200, which is 110 seconds, and desktop 1 again from 200 on,
    // still open.
    clock->setWallNow(start.addSecs(90));
    ASSERT_TRUE(await([&](SwitchCompletion done) { state->switchTo(key(3), done); }));
    runPosted();
    clock->setWallNow(start.addSecs(200));
    ASSERT_TRUE(await([&](SwitchCompletion done) { state->switchTo(key(1), done); }));
    runPosted();

    const auto intervals = state->tracking()->intervals(start.addDays(-1), start.addDays(1));
    ASSERT_TRUE(intervals);
    ASSERT_EQ(intervals->size(), 3u);
    // The middle row is the one that was both opened and closed by a switch.
    const Interval &third = (*intervals)[1];
    EXPECT_EQ(third.spaceKey, key(3));
    EXPECT_EQ(third.displayUuid, displayA);
    EXPECT_EQ(third.appName, QStringLiteral("Editor"));
    EXPECT_EQ(third.startedAt, start.addSecs(90));
    EXPECT_EQ(third.endedAt, start.addSecs(200));
    EXPECT_EQ((*intervals)[2].spaceKey, key(1));
    EXPECT_FALSE((*intervals)[2].endedAt);
}

TEST_F(AppStateTest, IntervalsOfAnEarlierRunAreRecoveredBeforeTheFirstSample)
{
    const QDateTime earlier = clock->wallNow().addSecs(-3600);
    {
        // The same file the state opens later. The inner scope lets go of this store before
        // build() runs.
        auto store = TrackingStore::open(dir.filePath(QStringLiteral("data/tracking.sqlite")), clock);
        ASSERT_TRUE(store);
        Interval left;
        left.spaceKey = key(2);
        left.spaceName = QStringLiteral("Desktop 2");
        left.displayUuid = displayA;
        // The interval has no end, only a last heartbeat 600 seconds after its start, as if the
        // program had stopped while it was open.
        left.startedAt = earlier;
        left.lastHeartbeat = earlier.addSecs(600);
        left.sessionId = QStringLiteral("Focus");
        ASSERT_TRUE((*store)->upsertSession(TrackingSession{*left.sessionId, QStringLiteral("Focus"), earlier,
                                                            std::nullopt, 0, TrackingSession::running}));
        ASSERT_TRUE((*store)->insert(left));
    }
    build();
    clock->setWallNow(clock->wallNow().addSecs(30));
    // The range reaches a day past the earlier start, so it holds the old row from 08:00 as well
    // as this run's from 09:00.
    const auto intervals = state->tracking()->intervals(earlier.addDays(-1), earlier.addDays(1));
    ASSERT_TRUE(intervals);
    ASSERT_EQ(intervals->size(), 2u);
    // Recovery ends the row at its last heartbeat, 08:10, and not at the time of the new start, so
    // the gap between the runs is not counted.
    EXPECT_EQ((*intervals)[0].endedAt, earlier.addSecs(600));
    // Its session ended with it; this run's rows are under none.
    const auto sessions = state->tracking()->sessions();
    ASSERT_TRUE(sessions);
    ASSERT_EQ(sessions->size(), 1u);
    EXPECT_EQ(sessions->front().state, TrackingSession::ended);
    EXPECT_EQ(sessions->front().endedAt, earlier.addSecs(600));
    EXPECT_FALSE((*intervals)[1].sessionId);
    // This run's first interval stays open instead of being cut short by the recovery.
    EXPECT_EQ((*intervals)[1].spaceKey, key(1));
    EXPECT_FALSE((*intervals)[1].endedAt);
    EXPECT_TRUE(state->sampler()->openInterval());
}

TEST_F(AppStateTest, WithTrackingOffOrUnavailableNothingIsSampled)
{
    // Set before build(), so the state starts with tracking off.
    settings->setTrackTime(false);
    build();
    EXPECT_FALSE(state->idleMonitor().isPolling());
    EXPECT_FALSE(state->sampler()->openInterval());
    // The first state is gone before the setting changes, so only the next one starts with
    // tracking on.
    state.reset();

    settings->setTrackTime(true);
    // A plain file where the database path needs a folder makes opening the store fail.
    QFile(dir.filePath(QStringLiteral("blocker"))).open(QIODevice::WriteOnly);
    AppEnvironment env = environment();
    env.trackingPath = dir.filePath(QStringLiteral("blocker/tracking.sqlite"));
    build(std::move(env));
    EXPECT_EQ(state->tracking(), nullptr);
    EXPECT_EQ(state->sampler(), nullptr);
    EXPECT_EQ(linesStartingWith(QStringLiteral("Tracking unavailable: ")).size(), 1);
    // Idle polling does not depend on the store: it runs because tracking is switched on, even
    // though nothing can be recorded.
    EXPECT_TRUE(state->idleMonitor().isPolling());
    // Two heartbeat intervals pass and the count of beats must stay at zero.
    clock->advance(2 * TrackingFeed::heartbeatInterval); // heartbeats with nothing to beat
    EXPECT_EQ(state->trackingFeed().beats(), 0);
    // A session action of an automation is a silent no-op.
    const Automation session =
        clicked(QStringLiteral("Focus"), {AutomationAction::session(AutomationAction::SessionOp::start)});
    std::atomic<int> reports = 0;
    state->automationRunner().onReport = [&](const AutomationRunReport &report) {
        EXPECT_TRUE(report.ok());
        ++reports;
    };
    state->runAutomation(session);
    EXPECT_TRUE(waitFor([&] { return reports == 1; }));
    // Lets anything the run posted to the main thread happen before the last check.
    QCoreApplication::processEvents();
    EXPECT_EQ(state->sampler(), nullptr);
}

TEST_F(AppStateTest, ASessionActionStartsANamedSession)
{
    build();
    const Automation session =
        clicked(QStringLiteral("Focus"), {AutomationAction::session(AutomationAction::SessionOp::start)});
    state->runAutomation(session);
    EXPECT_TRUE(waitFor([&] { return state->sampler()->activeSessionId().has_value(); }));
    const auto sessions = state->tracking()->sessions();
    ASSERT_TRUE(sessions);
    ASSERT_EQ(sessions->size(), 1u);
    // The session does not take the automation's name, Focus; an action without a name of its own
    // gives Session.
    EXPECT_EQ(sessions->front().name, QStringLiteral("Session"));
}

TEST_F(AppStateTest, PreferencesReachTheServicesTheyConcern)
{
    build();
    // Drag to move is on by default: helper windows exist for the first snapshot.
    EXPECT_EQ(helperHost->windowsOpen, 6);
    EXPECT_TRUE(state->switcher().keepHelperWindowsWarm);
    EXPECT_TRUE(state->switcher().settings.instantSwitching);

    // Changed behind the settings' back, so that storing the value they already hold has a visible
    // effect if it is applied again.
    state->switcher().settings.instantSwitching = false;
    settings->setInstantSwitching(true); // the same value is still applied
    EXPECT_TRUE(state->switcher().settings.instantSwitching);

    // Counts rebuilds of the display list. Choosing the independent mode here must cause none,
    // although the same call with the linked mode reaches the catalog.
    int rebuilt = 0;
    QObject::connect(&state->catalog(), &DesktopCatalog::displaysChanged, [&] { ++rebuilt; });
    settings->setDisplayLinkMode(DisplayLinkMode::independent);
    EXPECT_EQ(rebuilt, 0);
    settings->setDisplayLinkMode(DisplayLinkMode::linked);
    EXPECT_EQ(state->catalog().linkMode(), DisplayLinkMode::linked);

    settings->setIdleThreshold(42);
    EXPECT_EQ(state->idleMonitor().threshold, 42);
    settings->setGestureVelocity(3100);
    EXPECT_EQ(state->switcher().swipe().config().velocity, 3100);
    settings->setRestoreCursorAfterSwitch(false);
    EXPECT_FALSE(state->switcher().swipe().config().restoreCursor);
    // Helper windows were kept warm on behalf of drag to move, so switching that off must release
    // the flag too.
    settings->setDragToMove(false);
    EXPECT_FALSE(state->switcher().keepHelperWindowsWarm);
}

TEST_F(AppStateTest, LinkingCarriesTheDesktopShortcutToTheLinkKey)
{
    build();
    const KeyCombination combination{0xFFC2, modifier::control}; // Ctrl+F5
    // Shortcuts are stored under the prefix followed by the desktop's key, and the link key uses
    // the same form.
    StoredShortcuts::store(*settings, QStringLiteral("desktop.") + key(2), combination);
    const QString linkKey = linkMailDesktops();
    EXPECT_EQ(StoredShortcuts::combination(*settings, QStringLiteral("desktop.") + linkKey), combination);
    // The shortcut is copied: the entry under the plain desktop key stays beside the one under the
    // link key.
    EXPECT_EQ(StoredShortcuts::combination(*settings, QStringLiteral("desktop.") + key(2)), combination);
}

TEST_F(AppStateTest, TheCurrentDesktopReachesTheNotesAfterEveryRefresh)
{
    build();
    QStringList seen;
    // Called on each refresh, even when the desktop is the same as before: the first refresh below
    // reports desktop 1 although nothing moved. Announcements, by contrast, need a change.
    state->onCurrentDesktopChanged = [&](const std::optional<Desktop> &desktop) {
        seen << (desktop ? desktop->key : QStringLiteral("none"));
    };
    state->catalog().refresh();
    fakes.server->setCurrentSpace(displayA, 2);
    state->catalog().refresh();
    EXPECT_EQ(seen, (QStringList{key(1), key(2)}));
}

TEST_F(AppStateTest, ALinkedPairIsAnnouncedOnceEvenWhenOneDisplayFollowsLater)
{
    build();
    linkMailDesktops();
    fakes.server->setCurrentSpace(displayA, 2);
    state->catalog().refresh();
    // Display A alone reaching Mail is enough to announce the pair. When display B arrives at 102
    // later, the list must not grow.
    EXPECT_EQ(announced, QStringList{QStringLiteral("Mail")});
    fakes.server->setCurrentSpace(displayB, 102);
    state->catalog().refresh();
    EXPECT_EQ(announced, QStringList{QStringLiteral("Mail")});

    // Reached again after another desktop was announced in between: announced again.
    fakes.server->setCurrentSpace(displayA, 3);
    state->catalog().refresh();
    fakes.server->setCurrentSpace(displayA, 2);
    state->catalog().refresh();
    EXPECT_EQ(announced, (QStringList{QStringLiteral("Mail"), QStringLiteral("Desktop 3"), QStringLiteral("Mail")}));
}

TEST_F(AppStateTest, ADisplayThatComesBackShowingAnotherDesktopIsAnnounced)
{
    build();
    // Display B is taken off the server and kept, to be plugged in again below. Its absence
    // announces nothing; its return on space 103 does.
    const fake::FakeDisplay second = fakes.server->displays.takeLast();
    state->catalog().refresh();
    EXPECT_TRUE(announced.isEmpty());
    fakes.server->displays.append(second);
    fakes.server->setCurrentSpace(displayB, 103);
    state->catalog().refresh();
    EXPECT_EQ(announced, QStringList{QStringLiteral("Desktop 3")});
}

TEST_F(AppStateTest, TheTriggerMapGivesALinkedPairOneEntry)
{
    build();
    const QString linkKey = linkMailDesktops();
    fakes.server->setCurrentSpace(displayA, 2);
    fakes.server->setCurrentSpace(displayB, 102);
    state->catalog().refresh();
    // The watcher settles on its first map and keeps the later one pending.
    state->automationWatcher().reset();
    state->catalog().refresh();
    // One entry under the name linked, holding the link key, in place of one entry for each
    // display. Otherwise the pair's automations would see two places entered.
    const AutomationTriggerWatcher::KeyMap expected{{QStringLiteral("linked"), linkKey}};
    EXPECT_EQ(state->automationWatcher().settledKeys(), expected);
}

TEST_F(AppStateTest, ALockedScreenOrAnOpenOverviewRefusesTheSwitch)
{
    build();
    // The first member is the lock: it is true here and false in the second part, where the
    // overview is what refuses.
    fakes.session.session = SessionInfo{true, true};
    const auto locked = await([&](SwitchCompletion done) { state->switchTo(key(2), done); });
    ASSERT_FALSE(locked);
    EXPECT_TRUE(locked.error().is(SwitchError::Kind::screenLocked));

    fakes.session.session = SessionInfo{false, true};
    bool overviewOpen = true;
    state->sessionState().overviewShowing = [&] { return overviewOpen; };
    const auto overview = await([&](SwitchCompletion done) { state->switchTo(key(2), done); });
    ASSERT_FALSE(overview);
    EXPECT_TRUE(overview.error().is(SwitchError::Kind::overviewActive));
    // Both refusals come before an engine is asked, and neither leaves a refresh in the queue.
    EXPECT_TRUE(engine->calls.isEmpty());
    EXPECT_EQ(runPosted(), 0);
}

TEST_F(AppStateTest, ARenameJustBeforeTheEndIsWritten)
{
    build();
    ASSERT_TRUE(state->catalog().rename(key(2), QStringLiteral("Late")));
    // The clock is not advanced after the rename, so a write still waiting for its time has to be
    // done while the state is destroyed.
    state.reset();
    QFile file(dir.filePath(QStringLiteral("data/desktops.json")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("Late"));
}

TEST_F(AppStateTest, TrackingAndAutomationWriteFailuresAreToldOnceWithTheirFileUntilOneIsWrittenAgain)
{
    build();
    QStringList told;
    // Records path and reason as one string with a bar between them, which the checks below split
    // by prefix.
    state->writeFailures().tell = [&](const QString &path, const QString &reason) { told << path + u'|' + reason; };
    const QString tracking = state->tracking()->url();
    const QString automations = state->automations().path();
    // As a full disk does, every change of the intervals is refused.
    const auto refuseIntervals = [&](bool refuse) {
        // Triggers on the table abort each insert, update and delete with the message full, which
        // becomes the reason reported. They are temporary and so belong to one connection, which
        // is why they are made through the store's own write(). Creating or dropping them changes
        // no interval, so this call works while changes are refused.
        return bool(state->tracking()->write([refuse](SQLite::Database &db) {
            for (const std::string change : {"INSERT", "UPDATE", "DELETE"}) {
                db.exec(refuse ? "CREATE TEMP TRIGGER refuse" + change + " BEFORE " + change
                                     + " ON intervals BEGIN SELECT RAISE(ABORT, 'full'); END"
                               : "DROP TRIGGER temp.refuse" + change);
            }
        }));
    };
    const auto switchTo = [&](quint64 id) {
        // An assertion that fails in here ends the lambda, not the test that called it.
        ASSERT_TRUE(await([&](SwitchCompletion done) { state->switchTo(key(id), done); }));
        runPosted();
    };

    ASSERT_TRUE(refuseIntervals(true));
    // Both switches try to change intervals and fail, but the file may be told of once.
    switchTo(3);
    switchTo(1);
    // A folder where the automations are kept: every save fails.
    ASSERT_TRUE(QDir().mkpath(automations));
    const Automation first{QStringLiteral("A"), key(1), QStringLiteral("A"), QStringLiteral("bolt"),
                           AutomationTrigger::onClick, true, {}};
    // Two failed saves of the automations add one message, which with the one for tracking makes
    // two.
    EXPECT_FALSE(state->automations().upsert(first));
    EXPECT_FALSE(state->automations().remove(first.id));
    ASSERT_EQ(told.size(), 2) << told.join(u'\n').toStdString();
    EXPECT_EQ(told[0], tracking + QStringLiteral("|full"));
    EXPECT_TRUE(told[1].startsWith(automations + u'|')) << told[1].toStdString();
    // The reason comes from the system and its wording is left open; there must be at least one
    // character after the bar.
    EXPECT_GT(told[1].size(), automations.size() + 1) << "no reason given";

    // Written again, then failing again: told again.
    ASSERT_TRUE(refuseIntervals(false));
    // This switch is written, which ends the silence for the tracking file. The next failure is
    // therefore told, as the third message.
    switchTo(3);
    ASSERT_TRUE(refuseIntervals(true));
    switchTo(1);
    EXPECT_EQ(told.size(), 3);
    // value() gives an empty string if there is no third entry, so the check fails without reading
    // past the list.
    EXPECT_EQ(told.value(2), tracking + QStringLiteral("|full"));
}
