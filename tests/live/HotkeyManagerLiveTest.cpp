/*
 * Presses key combinations with xdotool in an X session and checks which desktop the root window
 * shows afterwards. The fixture lays a key grabber, the shortcuts and the hotkey manager over a
 * live application state, and gathers the toasts of state and manager in one list that explains a
 * failure. Switching uses the global thread pool as well as the event loop, so the tests process
 * events while they wait, and let switches end before they read the history or take the objects
 * down.
 */
#include <gtest/gtest.h>

#include "LiveAppState.h"
#include "Vorlune/state/AppSettings.h"
#include "Vorlune/state/AppState.h"
#include "Vorlune/input/GlobalShortcuts.h"
#include "Vorlune/input/HotkeyManager.h"
#include "Vorlune/state/ShortcutNames.h"
#include "core/catalog/DesktopCatalog.h"
#include "core/switching/SpaceSwitcher.h"
#include "platform/x11/RawInputMonitor.h"
#include "platform/x11/X11KeyGrabber.h"
#include "support/LiveDesktop.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThreadPool>
#include <X11/keysym.h>

using namespace vorlune;
using namespace vorlune::app;
using test::LiveDesktop;

namespace {

constexpr int hotkeyDesktopCount = 4;

// Keeps processing events for the given time, where a plain sleep would leave queued callbacks
// undelivered.
void runEvents(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Until no switch step is running in the background and none is queued to follow.
void finishSwitches()
{
    QElapsedTimer timer;
    timer.start();
    // After 20 seconds this returns without reporting anything, so a switch that hangs shows only
    // in the caller's own checks.
    while (timer.elapsed() < 20'000) {
        // An idle pool alone doesn't prove the end, because handling a finished step's result may
        // start the next one. Each round therefore waits up to 100 ms for the pool, runs events
        // for 20 ms, and ends only if the pool is idle after that.
        QThreadPool::globalInstance()->waitForDone(100);
        runEvents(20);
        if (QThreadPool::globalInstance()->activeThreadCount() == 0)
            return;
    }
}

class HotkeyManagerLiveTest : public test::LiveAppStateTest {
protected:
    // Four desktops with index 0 shown, which is the desktop both tests expect to jump back to.
    HotkeyManagerLiveTest() : LiveAppStateTest(hotkeyDesktopCount, 0) {}

    void SetUp() override
    {
        LiveAppStateTest::SetUp();
        if (!ready())
            return;
        AppEnvironment env = files.environment();
        // The state is built here and not with `buildState()`, which would drop the toasts.
        env.showToast = [this](const QString &text, double) { toasts << text; };
        state = std::make_unique<AppState>(settings, std::move(env));
        grabber = std::make_unique<x11::X11KeyGrabber>();
        shortcuts = std::make_unique<GlobalShortcuts>(settings, grabber.get());
        // No input monitor is passed; the test of modifier taps replaces this manager with one
        // that has it.
        hotkeys = std::make_unique<HotkeyManager>(HotkeyManager::Services{settings, state->catalog(), *shortcuts, SwitchActions::of(*state)}, nullptr);
        hotkeys->showToast = [this](const QString &text, double) { toasts << text; };
    }

    void TearDown() override
    {
        // Running switches end while the objects they use still exist. The manager then goes
        // before the shortcuts it was given, these before their grabber, and the base class drops
        // the state last.
        finishSwitches();
        hotkeys.reset();
        shortcuts.reset();
        grabber.reset();
        LiveAppStateTest::TearDown();
    }

    // `value` gives a default object for an index that doesn't exist, so a missing desktop yields
    // a default key and no access out of range.
    QString keyOf(int index) const { return state->catalog().displays().value(0).desktops.value(index).key; }

    std::unique_ptr<x11::X11KeyGrabber> grabber;
    std::unique_ptr<GlobalShortcuts> shortcuts;
    std::unique_ptr<HotkeyManager> hotkeys;
    QStringList toasts;
};

} // namespace

TEST_F(HotkeyManagerLiveTest, ADesktopsCombinationShowsItAndJumpBackReturns)
{
    ASSERT_TRUE(grabber->isOpen());
    ASSERT_EQ(state->catalog().displays().size(), 1);
    ASSERT_TRUE(state->catalog().rename(keyOf(2), QStringLiteral("Write")));
    shortcuts->setCombination(desktopShortcutName(keyOf(2)), KeyCombination{XK_F8, modifier::control | modifier::shift});
    shortcuts->setCombination(ShortcutName::jumpBack, KeyCombination{XK_F7, modifier::control | modifier::shift});
    hotkeys->start();
    runEvents(50);
    ASSERT_TRUE(shortcuts->isListening(desktopShortcutName(keyOf(2))));

    ASSERT_EQ(test::run({"xdotool", "key", "ctrl+shift+F8"}), 0);
    // The result of the wait is ignored on purpose: the assertion after it reads the property
    // again and prints the actual desktop with the toasts.
    test::waitUntil([&] { return desktop.rootCardinal("_NET_CURRENT_DESKTOP") == 2u; }, 10'000);
    ASSERT_EQ(desktop.rootCardinal("_NET_CURRENT_DESKTOP"), 2u) << toasts.join(u'\n').toStdString();
    // The jump back needs the switch to have ended: its arrival check may still be
    // polling, and the landing enters the history when it reports.
    finishSwitches();
    const QString display = state->catalog().displays().value(0).display.uuid;
    test::waitUntil([&] { return state->switcher().history.last(display) == keyOf(2); }, 10'000);
    // The history has to hold desktop 2 as the last entry and desktop 0 before it, since the
    // previous entry is where the jump back leads.
    ASSERT_EQ(state->switcher().history.previous(display), keyOf(0)) << state->switcher().history.keys(display).join(
        u',').toStdString();

    ASSERT_EQ(test::run({"xdotool", "key", "ctrl+shift+F7"}), 0);
    test::waitUntil([&] { return desktop.rootCardinal("_NET_CURRENT_DESKTOP") == 0u; }, 10'000);
    EXPECT_EQ(desktop.rootCardinal("_NET_CURRENT_DESKTOP"), 0u) << toasts.join(u'\n').toStdString();
    finishSwitches();
    // Checked after the second switch has ended, so that a toast it shows late counts too.
    EXPECT_TRUE(toasts.isEmpty()) << toasts.join(u'\n').toStdString();
}

TEST_F(HotkeyManagerLiveTest, TwoQuickModifierTapsJumpBack)
{
    // A fresh manager that listens to the real session's raw input.
    hotkeys.reset();
    x11::RawInputMonitor input;
    hotkeys = std::make_unique<HotkeyManager>(HotkeyManager::Services{settings, state->catalog(), *shortcuts, SwitchActions::of(*state)}, &input);
    hotkeys->showToast = [this](const QString &text, double) { toasts << text; };
    // This chord is what xdotool presses below as Control_L with Alt_L.
    settings.setBoardChord(BoardChord::controlOption);
    settings.setBoardModifierTap(true);
    hotkeys->start();
    runEvents(100);

    bool switched = false;
    // Switches through the state, without a key, to give the history a step from desktop 0 to 2
    // that the taps can undo. A failed outcome leaves `switched` false, and the wait below then
    // runs out.
    state->switchTo(keyOf(2), [&](const SwitchOutcome &outcome) { switched = bool(outcome); });
    ASSERT_TRUE(test::waitUntil([&] { return switched; }, 20'000));
    finishSwitches();

    // Two taps of Control+Alt inside the Board's double-trigger window: with no
    // Board to open, the second one jumps back.
    ASSERT_EQ(test::run({"xdotool", "keydown", "Control_L", "keydown", "Alt_L", "keyup", "Alt_L", "keyup",
                         "Control_L", "keydown", "Control_L", "keydown", "Alt_L", "keyup", "Alt_L", "keyup",
                         "Control_L"}),
              0);
    test::waitUntil([&] { return desktop.rootCardinal("_NET_CURRENT_DESKTOP") == 0u; }, 20'000);
    EXPECT_EQ(desktop.rootCardinal("_NET_CURRENT_DESKTOP"), 0u) << toasts.join(u'\n').toStdString();
}
