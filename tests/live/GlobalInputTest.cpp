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
#include <optional>

using namespace vorlune;

namespace {

int xdotool(const QStringList &arguments)
{
    return test::run(QStringList{"xdotool"} + arguments);
}

struct NamedCombination {
    KeyCombination combination;
    QString keys; // as xdotool names it
};

// Window managers bind some Alt+F-key combinations of their own (xfwm4 and fluxbox
// hold Alt+F9): grabs the first candidate that no program holds.
std::optional<NamedCombination> grabFreeCombination(x11::X11KeyGrabber &grabber)
{
    const QList<NamedCombination> candidates{
        {{XK_F9, modifier::option}, "alt+F9"},
        {{XK_F12, modifier::option}, "alt+F12"},
        {{XK_F9, modifier::option | modifier::shift}, "alt+shift+F9"},
        {{XK_F12, modifier::option | modifier::shift}, "alt+shift+F12"},
        {{XK_F8, modifier::option | modifier::shift | modifier::command}, "alt+shift+super+F8"},
    };
    for (const NamedCombination &candidate : candidates)
        if (grabber.grab(candidate.combination))
            return candidate;
    return std::nullopt;
}

} // namespace

TEST(GlobalInputTest, GrabbedCombinationFiresOnceWhateverTheLockKeys)
{
    x11::X11KeyGrabber grabber;
    ASSERT_TRUE(grabber.isOpen());
    QList<KeyCombination> pressed;
    QObject::connect(&grabber, &KeyGrabber::pressed, [&](KeyCombination c) { pressed.append(c); });

    const auto grabbed = grabFreeCombination(grabber);
    ASSERT_TRUE(grabbed) << "every candidate combination is held by another program";
    ASSERT_EQ(xdotool({"key", grabbed->keys}), 0);
    ASSERT_TRUE(test::waitUntil([&] { return pressed.size() == 1; }));
    EXPECT_EQ(pressed.front(), grabbed->combination);

    // Caps Lock on: still the same combination.
    ASSERT_EQ(xdotool({"key", "Caps_Lock"}), 0);
    ASSERT_EQ(xdotool({"key", grabbed->keys}), 0);
    EXPECT_TRUE(test::waitUntil([&] { return pressed.size() == 2; }));
    ASSERT_EQ(xdotool({"key", "Caps_Lock"}), 0);

    // Other modifiers make another combination.
    ASSERT_EQ(xdotool({"key", "ctrl+" + grabbed->keys}), 0);
    test::waitUntil([] { return false; }, 200);
    EXPECT_EQ(pressed.size(), 2);

    grabber.release(grabbed->combination);
    ASSERT_EQ(xdotool({"key", grabbed->keys}), 0);
    test::waitUntil([] { return false; }, 200);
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
    EXPECT_TRUE(test::waitUntil([&] { return fired == 1; }));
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
    ASSERT_TRUE(test::waitUntil([&] { return flags.size() == 4; }));
    const QList<quint32> expected{modifier::control, modifier::control | modifier::option, modifier::control, 0};
    EXPECT_EQ(flags, expected);
    EXPECT_EQ(other, 0);

    ASSERT_EQ(xdotool({"key", "a"}), 0);
    EXPECT_TRUE(test::waitUntil([&] { return other == 1; }));
    ASSERT_EQ(xdotool({"click", "1"}), 0);
    EXPECT_TRUE(test::waitUntil([&] { return other == 2; }));
    monitor.stop();
}
