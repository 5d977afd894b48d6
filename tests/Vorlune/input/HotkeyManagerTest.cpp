/*
 * Tests how shortcuts, modifier taps and the overview key turn into board, desktop, notes and
 * voice actions. The fixture joins a HotkeyManager to settings, catalog and shortcuts, over a
 * scripted grabber, scripted input, a manual clock and a fake window server. A test sets hooks and
 * combinations, starts the manager, then presses keys and reads boardLog, toasts or the current
 * desktop. Much of the work is queued on the event loop, so settle() or waitFor() has to run
 * between such a change and its check.
 */
#include "Vorlune/FakeAppStateTest.h"
#include "platform/fake/ManualClock.h"
#include "Vorlune/input/ScriptedInput.h"
#include "Vorlune/input/ScriptedKeyGrabber.h"
#include "Vorlune/state/AppSettings.h"
#include "Vorlune/state/AppState.h"
#include "Vorlune/input/GlobalShortcuts.h"
#include "Vorlune/input/HotkeyManager.h"
#include "Vorlune/state/ShortcutNames.h"
#include "Vorlune/state/SystemLog.h"
#include "core/catalog/DesktopCatalog.h"
#include "core/common/InputMonitor.h"
#include "core/common/KeyGrabber.h"
#include "core/switching/SpaceSwitcher.h"
#include "platform/fake/FakeWindowServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <X11/keysym.h>

using namespace vorlune;
using namespace vorlune::app;
using fake::FakeWindowServer;

namespace {

// boardKeys and voiceKeys are the built-in defaults of their shortcuts, so tests press them
// without setting anything. The others do nothing until a test stores them for a name.
const KeyCombination boardKeys{XK_1, modifier::option};
const KeyCombination jumpBackKeys{XK_F7, modifier::control | modifier::option};
const KeyCombination voiceKeys{XK_space, modifier::control | modifier::option};
const KeyCombination ctrlF5Key{XK_F5, modifier::control};
const KeyCombination ctrlF6{XK_F6, modifier::control};

// Takes every combination; press() is the user pressing one anywhere.
using vorlune::test::ScriptedKeyGrabber;
using vorlune::test::ScriptedInput;

// An overview key tap that takes hold only if granted is true when it starts. start() writes to
// the log even when it gets no tap, so the log counts attempts and hasEventTap() tells whether the
// last one worked.
class FakeOverviewKeyTap : public HotkeyManager::OverviewKeyTap {
public:
    explicit FakeOverviewKeyTap(std::function<void()> action, QStringList &log)
        : action(std::move(action)), m_log(log)
    {
    }
    void start() override
    {
        m_log << QStringLiteral("start");
        tapped = granted;
    }
    void stop() override
    {
        m_log << QStringLiteral("stop");
        tapped = false;
    }
    bool hasEventTap() const override { return tapped; }

    // Static, as the tap is built inside HotkeyManager through a factory and the permission has to
    // be set before a tap exists. The value outlasts a single test, so a test sets it before use.
    static inline bool granted = false;
    std::function<void()> action;
    bool tapped = false;

private:
    QStringList &m_log;
};

class HotkeyManagerTest : public vorlune::test::FakeAppStateTest {
protected:
    void SetUp() override
    {
        FakeAppStateTest::SetUp();
        AppEnvironment env = fakes.environment();
        // AppState and HotkeyManager report into the same list, so a test that compares the whole
        // of toasts also notices an extra message from either.
        env.showToast = [this](const QString &text, double seconds) { toasts << std::make_pair(text, seconds); };
        state = std::make_unique<AppState>(*settings, std::move(env));
        engine = std::make_shared<vorlune::test::LandingEngine>(*fakes.server);
        state->switcher().engineOverride = QList<std::shared_ptr<SpaceSwitching>>{engine};

        shortcuts = std::make_unique<GlobalShortcuts>(*settings, &grabber);
        hotkeys = std::make_unique<HotkeyManager>(HotkeyManager::Services{*settings, state->catalog(), *shortcuts, SwitchActions::of(*state)}, &input, clock);
        hotkeys->showToast = [this](const QString &text, double seconds) { toasts << std::make_pair(text, seconds); };
    }

    void TearDown() override
    {
        // hotkeys refers to shortcuts, and both work on settings kept by the base fixture, so they
        // go in this order, the user before the used.
        hotkeys.reset();
        shortcuts.reset();
        FakeAppStateTest::TearDown();
    }

    // Gives the manager a board made of one flag and a log. The open and close hooks have to flip
    // the flag, as isBoardVisible reports it back to the manager. closedByHotkey is logged apart
    // from close, which tells an ordinary close from one that comes with a jump back.
    void withBoard()
    {
        hotkeys->openBoard = [this] { boardLog << QStringLiteral("open"), boardVisible = true; };
        hotkeys->closeBoard = [this] { boardLog << QStringLiteral("close"), boardVisible = false; };
        hotkeys->isBoardVisible = [this] { return boardVisible; };
        hotkeys->onClosedByHotkey = [this] { boardLog << QStringLiteral("closedByHotkey"); };
    }

    void startHotkeys()
    {
        hotkeys->start();
        settle();
    }

    // Delivers what is queued on the event loop: subscriptions and switch completions.
    void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    // Waits in real time, up to ten seconds, and does not move the manual clock. The condition is
    // tried once more at the end, so a result that came with the last events still counts.
    bool waitFor(const std::function<bool()> &condition)
    {
        QElapsedTimer waited;
        waited.start();
        while (!condition() && waited.elapsed() < 10'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return condition();
    }

    quint64 currentOnA() { return fakes.server->display(FakeWindowServer::displayA)->current; }

    // Lands on a desktop through the application, so it enters the switch history.
    void switchTo(quint64 space)
    {
        bool done = false;
        state->switchTo(key(space), [&](SwitchOutcome) { done = true; });
        ASSERT_TRUE(waitFor([&] { return done; }));
        settle();
        ASSERT_EQ(currentOnA(), space);
    }

    QString key(quint64 id) const { return FakeWindowServer::spaceUuid(id); }
    QString desktopName(quint64 id) const { return desktopShortcutName(key(id)); }

    std::shared_ptr<vorlune::test::LandingEngine> engine;
    ScriptedKeyGrabber grabber;
    ScriptedInput input;
    std::unique_ptr<GlobalShortcuts> shortcuts;
    std::unique_ptr<HotkeyManager> hotkeys;
    // Stands still until a test advances it, so the gaps between presses are exact and do not
    // depend on how long the test takes.
    std::shared_ptr<vorlune::fake::ManualClock> clock = std::make_shared<vorlune::fake::ManualClock>();
    bool boardVisible = false;
    QStringList boardLog;
    QList<std::pair<QString, double>> toasts;
};

} // namespace

struct DoublePress {
    double gap;
    bool jumpsBack;
};

class HotkeyDoublePressTest : public HotkeyManagerTest, public testing::WithParamInterface<DoublePress> {};

TEST_P(HotkeyDoublePressTest, ASecondBoardTriggerJumpsBackOnlyWithinTheWindow)
{
    withBoard();
    startHotkeys();
    switchTo(3);

    grabber.press(boardKeys);
    EXPECT_EQ(boardLog, QStringList{QStringLiteral("open")});
    clock->advance(GetParam().gap);
    grabber.press(boardKeys);
    if (GetParam().jumpsBack) {
        EXPECT_EQ(boardLog, (QStringList{QStringLiteral("open"), QStringLiteral("close")}));
        EXPECT_TRUE(waitFor([&] { return currentOnA() == 1; }));
        // A jump uses up the pair: the remembered press is cleared and the next trigger starts
        // afresh. In the other branch the late second press is kept, as it may be the first half
        // of a new pair.
        EXPECT_FALSE(hotkeys->lastBoardShortcutPress().has_value());
    } else {
        EXPECT_EQ(boardLog,
                  (QStringList{QStringLiteral("open"), QStringLiteral("close"), QStringLiteral("closedByHotkey")}));
        settle();
        EXPECT_EQ(currentOnA(), 3u);
        EXPECT_EQ(hotkeys->lastBoardShortcutPress(), clock->now());
    }
    EXPECT_FALSE(boardVisible);
    EXPECT_TRUE(toasts.isEmpty());
}

// The window ends just before 0.35: a gap of 0.349 jumps back and 0.35 itself does not.
INSTANTIATE_TEST_SUITE_P(Gaps, HotkeyDoublePressTest,
                         testing::Values(DoublePress{0.2, true}, DoublePress{0.349, true}, DoublePress{0.35, false},
                                         DoublePress{1.0, false}));

TEST_F(HotkeyManagerTest, AThirdQuickTriggerOpensTheBoardAgainInsteadOfJumpingTwice)
{
    withBoard();
    startHotkeys();
    switchTo(3);

    // Traced by the clock: the press at 0 opens; the one at 0.1 closes, jumps to desktop 1 and
    // clears the remembered press; the one at 0.2 then has nothing to pair with and opens again.
    // Without the clearing it would come 0.1 after the last press and count as another pair.
    hotkeys->boardShortcutPressed();
    clock->advance(0.1);
    hotkeys->boardShortcutPressed();
    ASSERT_TRUE(waitFor([&] { return currentOnA() == 1; }));
    clock->advance(0.1);
    hotkeys->boardShortcutPressed();
    settle();
    EXPECT_EQ(currentOnA(), 1u);
    EXPECT_EQ(boardLog, (QStringList{QStringLiteral("open"), QStringLiteral("close"), QStringLiteral("open")}));
    EXPECT_EQ(hotkeys->lastBoardShortcutPress(), clock->now());
}

TEST_F(HotkeyManagerTest, WithoutABoardTwoQuickTriggersStillJumpBack)
{
    startHotkeys();
    switchTo(2);
    // No board hooks are set here, so the first trigger opens nothing, yet its time is still
    // remembered for the second.
    hotkeys->boardShortcutPressed();
    EXPECT_EQ(hotkeys->lastBoardShortcutPress(), clock->now());
    clock->advance(0.1);
    hotkeys->boardShortcutPressed();
    EXPECT_TRUE(waitFor([&] { return currentOnA() == 1; }));
}

TEST_F(HotkeyManagerTest, JumpBackWithNothingBeforeSaysSoAndOtherwiseReturns)
{
    shortcuts->setCombination(ShortcutName::jumpBack, jumpBackKeys);
    startHotkeys();
    grabber.press(jumpBackKeys);
    ASSERT_TRUE(waitFor([&] { return !toasts.isEmpty(); }));
    EXPECT_EQ(toasts, (QList<std::pair<QString, double>>{{QStringLiteral("Nothing to jump back to yet."), 2.2}}));

    toasts.clear();
    switchTo(3);
    grabber.press(jumpBackKeys);
    EXPECT_TRUE(waitFor([&] { return currentOnA() == 1; }));
    settle();
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(HotkeyManagerTest, TheFixedShortcutsStartWithTheirDefaultsAndReachTheirHooks)
{
    startHotkeys();
    EXPECT_EQ(shortcuts->combination(ShortcutName::quickSwitcher), boardKeys);
    EXPECT_EQ(shortcuts->combination(ShortcutName::voiceListen), voiceKeys);
    // With no voice hook set, the press shows a message instead. Once onVoiceListen is set below,
    // the next press calls the hook and toasts stays at one entry.
    grabber.press(voiceKeys);
    EXPECT_EQ(toasts,
              (QList<std::pair<QString, double>>{{QStringLiteral("Voice control arrives in a later build."), 2.2}}));

    int voice = 0, dock = 0, show = 0;
    hotkeys->onVoiceListen = [&] { ++voice; };
    hotkeys->onNotesToggleDock = [&] { ++dock; };
    hotkeys->onNotesShow = [&] { ++show; };
    shortcuts->setCombination(ShortcutName::notesShow, ctrlF6);
    grabber.press(voiceKeys);
    grabber.press(KeyCombination{XK_w, modifier::shift | modifier::command});
    grabber.press(ctrlF6);
    EXPECT_EQ(std::tuple(voice, dock, show), std::tuple(1, 1, 1));
    EXPECT_EQ(toasts.size(), 1);
}

TEST_F(HotkeyManagerTest, ADesktopShortcutFollowsItsDesktopsNameAndPresence)
{
    // A combination stored before the desktop had a name answers once it is named.
    shortcuts->setCombination(desktopName(2), ctrlF5Key);
    startHotkeys();
    EXPECT_FALSE(shortcuts->isListening(desktopName(2)));
    ASSERT_TRUE(state->catalog().rename(key(2), QStringLiteral("Mail")));
    settle();
    EXPECT_TRUE(shortcuts->isListening(desktopName(2)));
    grabber.press(ctrlF5Key);
    ASSERT_TRUE(waitFor([&] { return currentOnA() == 2; }));

    // Losing the name while present loses the combination.
    state->catalog().forgetKey(key(2));
    settle();
    EXPECT_EQ(shortcuts->combination(desktopName(2)), std::nullopt);
    EXPECT_FALSE(grabber.grabbed.contains(ctrlF5Key));

    // A desktop that vanishes keeps its combination and answers when it returns.
    ASSERT_TRUE(state->catalog().rename(key(3), QStringLiteral("Code")));
    shortcuts->setCombination(desktopName(3), ctrlF6);
    settle();
    ASSERT_TRUE(shortcuts->isListening(desktopName(3)));
    fake::FakeDisplay &a = *fakes.server->display(FakeWindowServer::displayA);
    // Desktop 3 is the last space on the display. It is kept aside so that the same one, with the
    // same key, can be put back and found by its stored combination.
    const fake::FakeSpace removed = a.spaces.takeLast();
    state->catalog().refresh();
    settle();
    EXPECT_FALSE(shortcuts->isListening(desktopName(3)));
    EXPECT_EQ(shortcuts->combination(desktopName(3)), ctrlF6);

    a.spaces.append(removed);
    state->catalog().refresh();
    settle();
    EXPECT_TRUE(shortcuts->isListening(desktopName(3)));
    grabber.press(ctrlF6);
    EXPECT_TRUE(waitFor([&] { return currentOnA() == 3; }));
    EXPECT_EQ(hotkeys->registeredDesktopKeys(), (QSet<QString>{key(2), key(3)}));
}

TEST_F(HotkeyManagerTest, AShortcutRecordedForAnUnnamedDesktopAnswersAndItKeepsItsLabel)
{
    startHotkeys();
    const QString label = state->catalog().desktopForKey(key(2))->displayName();
    // Stored while the manager is running, unlike a combination stored before start(), so the
    // unnamed desktop gets a record and its shortcut answers. The record holds no name, which
    // leaves the label as it was.
    shortcuts->setCombination(desktopName(2), ctrlF5Key);
    settle();
    const Desktop desktop = *state->catalog().desktopForKey(key(2));
    EXPECT_TRUE(desktop.hasRecord());
    EXPECT_FALSE(desktop.hasName());
    EXPECT_EQ(desktop.displayName(), label);
    EXPECT_TRUE(shortcuts->isListening(desktopName(2)));
    grabber.press(ctrlF5Key);
    EXPECT_TRUE(waitFor([&] { return currentOnA() == 2; }));
}

TEST_F(HotkeyManagerTest, AFailedDesktopSwitchShowsWhyButAlreadyThereIsSilent)
{
    startHotkeys();
    ASSERT_TRUE(state->catalog().rename(key(1), QStringLiteral("Home")));
    ASSERT_TRUE(state->catalog().rename(key(2), QStringLiteral("Mail")));
    shortcuts->setCombination(desktopName(1), ctrlF5Key);
    shortcuts->setCombination(desktopName(2), ctrlF6);
    settle();

    grabber.press(ctrlF5Key); // the desktop shown now
    // Set after the first press, so it meets the switch to desktop 2. The 3 given here is the
    // count in the message. The single entry in toasts at the end also shows that the first press,
    // to the desktop already shown, said nothing.
    engine->refuse.insert({FakeWindowServer::displayA, SwitchError::notLanded(3)});
    grabber.press(ctrlF6);
    ASSERT_TRUE(waitFor([&] { return !toasts.isEmpty(); }));
    settle();
    EXPECT_EQ(toasts,
              (QList<std::pair<QString, double>>{{QStringLiteral("Could not switch after 3 attempts."), 2.2}}));
}

TEST_F(HotkeyManagerTest, EachBoardChordGivesItsModifiers)
{
    // target is a mask of the chord's modifiers: option is 0x80000, as optionTwice shows, and
    // control adds 0x40000 to give 0xC0000. The mask cannot say that option is to be tapped twice,
    // so doubleTap carries that.
    struct Row {
        BoardChord chord;
        quint32 target;
        bool doubleTap;
        bool canFire;
    };
    const Row rows[] = {
        {BoardChord::controlOption, 0xC0000, false, true},  {BoardChord::optionShift, 0xA0000, false, true},
        {BoardChord::optionCommand, 0x180000, false, true}, {BoardChord::optionFunction, 0x880000, false, false},
        {BoardChord::optionTwice, 0x80000, true, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(boardChordRawValue(row.chord).toStdString());
        EXPECT_EQ(HotkeyManager::modifierChord(row.chord), (ModifierChord{row.target, row.doubleTap}));
        EXPECT_EQ(HotkeyManager::chordCanFire(row.chord), row.canFire);
    }
}

TEST_F(HotkeyManagerTest, TheModifierTapFollowsTheChordAndTheSwitch)
{
    withBoard();
    // One tap is the chord going down and then no modifiers at all, with 0.05 before each change;
    // two taps therefore take 0.2.
    const auto tap = [&](quint32 chord, int times = 1) {
        for (int i = 0; i < times; ++i) {
            clock->advance(0.05);
            emit input.flagsChanged(chord);
            clock->advance(0.05);
            emit input.flagsChanged(0);
        }
    };
    const quint32 controlOption = modifier::control | modifier::option;

    // Off: the monitor exists but listens to nothing.
    hotkeys->start();
    EXPECT_EQ(hotkeys->modifierTap(), nullptr); // configured on the event loop, not inside start()
    settle();
    ASSERT_NE(hotkeys->modifierTap(), nullptr);
    EXPECT_FALSE(hotkeys->modifierTap()->isListening());
    EXPECT_FALSE(input.running);
    tap(controlOption);
    EXPECT_TRUE(boardLog.isEmpty());

    settings->setBoardModifierTap(true);
    settle();
    EXPECT_TRUE(input.running);
    tap(controlOption);
    EXPECT_EQ(boardLog, QStringList{QStringLiteral("open")});

    // Another chord replaces the monitor; the old chord no longer fires.
    settings->setBoardChord(BoardChord::optionTwice);
    settle();
    // Keeps the coming trigger out of the jump-back window. The taps below end 0.3 after the
    // opening one; without this step that would be inside 0.35, and the board would close with a
    // jump instead of closedByHotkey.
    clock->advance(1);
    tap(controlOption);
    EXPECT_EQ(boardLog.size(), 1);
    tap(modifier::option, 2);
    EXPECT_EQ(boardLog, (QStringList{QStringLiteral("open"), QStringLiteral("close"),
                                     QStringLiteral("closedByHotkey")}));

    // A chord with Fn is kept but said to be unreachable.
    settings->setBoardChord(BoardChord::optionFunction);
    settle();
    EXPECT_TRUE(hotkeys->modifierTap()->isListening());
    EXPECT_FALSE(hotkeys->modifierTap()->canFire());
    EXPECT_EQ(logLines.filter(QStringLiteral("optionFunction")).size(), 1);

    settings->setBoardModifierTap(false);
    settle();
    EXPECT_FALSE(hotkeys->modifierTap()->isListening());
    EXPECT_FALSE(input.running);
}

TEST_F(HotkeyManagerTest, TheDesktopOverviewKeyIsMadeWhenOnAndStartedOnceAccessibilityArrives)
{
    withBoard();
    QStringList log;
    FakeOverviewKeyTap *made = nullptr;
    // The manager owns the tap; made is a plain pointer for looking at it, good while the manager
    // holds the tap.
    hotkeys->makeOverviewKeyTap = [&](std::function<void()> action) {
        auto key = std::make_unique<FakeOverviewKeyTap>(std::move(action), log);
        made = key.get();
        return key;
    };
    FakeOverviewKeyTap::granted = false;
    settings->setBoardOverviewKey(true);
    startHotkeys();
    ASSERT_NE(hotkeys->overviewKeyTap(), nullptr);
    EXPECT_FALSE(made->hasEventTap());

    FakeOverviewKeyTap::granted = true;
    // The first start() ran without the permission and got no tap, so the grant has to try again.
    // A later grant finds the tap working and leaves it alone, which is why the log holds two
    // starts and not three.
    hotkeys->accessibilityGranted();
    EXPECT_TRUE(made->hasEventTap());
    hotkeys->accessibilityGranted(); // already tapping: not restarted
    EXPECT_EQ(log, (QStringList{QStringLiteral("start"), QStringLiteral("start")}));
    made->action();
    EXPECT_EQ(boardLog, QStringList{QStringLiteral("open")});

    // Turning the key off stops the tap and lets go of it, so the stop is read from the log and
    // not through made.
    settings->setBoardOverviewKey(false);
    settle();
    EXPECT_EQ(hotkeys->overviewKeyTap(), nullptr);
    EXPECT_EQ(log.last(), QStringLiteral("stop"));
}
