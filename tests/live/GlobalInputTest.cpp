#include <gtest/gtest.h>

#include "platform/x11/RawInputMonitor.h"
#include "platform/x11/X11KeyGrabber.h"
#include "support/LiveDesktop.h"
#include "support/WaitUntil.h"

#include "core/common/ModifierFlags.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <X11/Xlib.h>
#include <X11/keysym.h>

using namespace vorlune;

namespace {

bool waitFor(const std::function<bool()> &done, int ms = 2000)
{
    return test::waitUntil(done, ms);
}

int xdotool(const QStringList &arguments)
{
    return test::run(QStringList{"xdotool"} + arguments);
}

} // namespace

TEST(GlobalInputTest, GrabbedCombinationFiresOnceWhateverTheLockKeys)
{
    x11::X11KeyGrabber grabber;
    ASSERT_TRUE(grabber.isOpen());
    QList<KeyCombination> pressed;
    QObject::connect(&grabber, &KeyGrabber::pressed, [&](KeyCombination c) { pressed.append(c); });

    const KeyCombination altF9{XK_F9, modifier::option};
    ASSERT_TRUE(grabber.grab(altF9));
    ASSERT_EQ(xdotool({"key", "alt+F9"}), 0);
    ASSERT_TRUE(waitFor([&] { return pressed.size() == 1; }));
    EXPECT_EQ(pressed.front(), altF9);

    // Caps Lock on: still the same combination.
    ASSERT_EQ(xdotool({"key", "Caps_Lock"}), 0);
    ASSERT_EQ(xdotool({"key", "alt+F9"}), 0);
    EXPECT_TRUE(waitFor([&] { return pressed.size() == 2; }));
    ASSERT_EQ(xdotool({"key", "Caps_Lock"}), 0);

    // Other modifiers make another combination.
    ASSERT_EQ(xdotool({"key", "ctrl+alt+F9"}), 0);
    waitFor([] { return false; }, 200);
    EXPECT_EQ(pressed.size(), 2);

    grabber.release(altF9);
    ASSERT_EQ(xdotool({"key", "alt+F9"}), 0);
    waitFor([] { return false; }, 200);
    EXPECT_EQ(pressed.size(), 2);
}

TEST(GlobalInputTest, CombinationHeldByAnotherProgramIsRefusedAndOthersStillWork)
{
    test::LiveDesktop other;
    ASSERT_TRUE(other.isOpen());
    Display *display = other.display();
    const KeyCode f10 = XKeysymToKeycode(display, XK_F10);
    XGrabKey(display, f10, Mod4Mask, DefaultRootWindow(display), False, GrabModeAsync, GrabModeAsync);
    XSync(display, False);

    x11::X11KeyGrabber grabber;
    const auto refused = grabber.grab({XK_F10, modifier::command});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), QStringLiteral("Another program already uses this key combination."));

    int fired = 0;
    QObject::connect(&grabber, &KeyGrabber::pressed, [&] { ++fired; });
    ASSERT_TRUE(grabber.grab({XK_F11, modifier::command | modifier::shift}));
    ASSERT_EQ(xdotool({"key", "super+shift+F11"}), 0);
    EXPECT_TRUE(waitFor([&] { return fired == 1; }));
    EXPECT_FALSE(grabber.grab({XK_F11, modifier::function}));
}

TEST(GlobalInputTest, RawInputSeesModifierChordsAndOtherActivity)
{
    x11::RawInputMonitor monitor;
    ASSERT_TRUE(monitor.start());
    QList<quint32> flags;
    int other = 0;
    QObject::connect(&monitor, &InputMonitor::flagsChanged, [&](quint32 f) { flags.append(f); });
    QObject::connect(&monitor, &InputMonitor::otherActivity, [&] { ++other; });

    ASSERT_EQ(xdotool({"keydown", "Control_L", "keydown", "Alt_L", "keyup", "Alt_L", "keyup", "Control_L"}), 0);
    ASSERT_TRUE(waitFor([&] { return flags.size() == 4; }));
    const QList<quint32> expected{modifier::control, modifier::control | modifier::option, modifier::control, 0};
    EXPECT_EQ(flags, expected);
    EXPECT_EQ(other, 0);

    ASSERT_EQ(xdotool({"key", "a"}), 0);
    EXPECT_TRUE(waitFor([&] { return other == 1; }));
    ASSERT_EQ(xdotool({"click", "1"}), 0);
    EXPECT_TRUE(waitFor([&] { return other == 2; }));
    monitor.stop();
}
