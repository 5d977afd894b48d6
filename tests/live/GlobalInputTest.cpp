#include <gtest/gtest.h>

#include "platform/x11/RawInputMonitor.h"
#include "platform/x11/X11KeyGrabber.h"
#include "support/LiveDesktop.h"
#include "support/WaitUntil.h"

#include "core/common/ModifierFlags.h"

#include "support/TestWindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QWidget>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <atomic>
#include <memory>
#include <optional>
#include <thread>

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

// A window manager's menu key, as icewm holds Super: the key alone is grabbed on
// the root with the keyboard frozen, and the next key is handed on past every grab
// on the root. Where the window manager holds the key itself, it does the same.
class MenuKeyHolder {
public:
    explicit MenuKeyHolder(KeySym key)
    {
        Display *display = m_desktop.display();
        m_key = XKeysymToKeycode(display, key);
        xcb_connection_t *connection = XGetXCBConnection(display);
        xcb_generic_error_t *error = xcb_request_check(
            connection, xcb_grab_key_checked(connection, 0, xcb_window_t(DefaultRootWindow(display)), XCB_MOD_MASK_ANY,
                                             xcb_keycode_t(m_key), XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_SYNC));
        free(error);
        if (!error)
            m_thread = std::thread([this] { answerKeys(); });
    }
    ~MenuKeyHolder()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    void answerKeys()
    {
        Display *display = m_desktop.display();
        while (!m_stop) {
            if (!XPending(display)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != KeyPress && event.type != KeyRelease)
                continue;
            const bool menuKey = event.xkey.keycode == m_key;
            const int mode = event.type == KeyPress ? (menuKey ? SyncKeyboard : ReplayKeyboard)
                                                    : (menuKey ? ReplayKeyboard : SyncKeyboard);
            XAllowEvents(display, mode, event.xkey.time);
            XFlush(display);
        }
    }

    test::LiveDesktop m_desktop;
    KeyCode m_key = 0;
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
};

// Puts the pointer in the middle of the screen, where no window stands.
bool moveOverBareDesktop(Display *display)
{
    if (xdotool({"mousemove", "640", "400"}) != 0)
        return false;
    return test::waitUntil([&] {
        Window root = 0, child = 0;
        int x = 0, y = 0, windowX = 0, windowY = 0;
        unsigned int mask = 0;
        XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &windowX, &windowY, &mask);
        return QPoint(x, y) == QPoint(640, 400) && child == None;
    });
}

// Presses Shift+Super+F8 with Super last, then first (a window manager that holds
// Super hands on the F8, then the Shift after it): each fires once.
void pressEachWay(const int &fired)
{
    for (const QString keys : {"shift+super+F8", "super+shift+F8"}) {
        SCOPED_TRACE(keys.toStdString());
        const int before = fired;
        ASSERT_EQ(xdotool({"key", "--delay", "40", keys}), 0);
        EXPECT_TRUE(test::waitUntil([&] { return fired == before + 1; }));
        test::waitUntil([] { return false; }, 200);
        EXPECT_EQ(fired, before + 1);
    }
}

// A window that counts the presses of F8 that reach it.
class KeyWindow : public QWidget {
public:
    int typed = 0;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        typed += event->key() == Qt::Key_F8;
        QWidget::keyPressEvent(event);
    }
};

} // namespace

TEST(GlobalInputTest, ACombinationFiresOnceWhenTheWindowManagerHandsItOnAfterItsMenuKey)
{
    MenuKeyHolder menuKey(XK_Super_L);
    test::LiveDesktop desktop;
    auto window = std::make_unique<test::TestWindow>(desktop.display(), test::TestWindow::Options{});
    ASSERT_TRUE(window->waitUntilManaged());
    ASSERT_EQ(xdotool({"windowactivate", "--sync", QString::number(window->id())}), 0);
    const QPoint over = test::rootFrame(desktop.display(), window->id()).center();
    ASSERT_EQ(xdotool({"mousemove", "--sync", QString::number(over.x()), QString::number(over.y())}), 0);

    x11::X11KeyGrabber grabber;
    const KeyCombination combination{XK_F8, modifier::command | modifier::shift};
    ASSERT_TRUE(grabber.grab(combination));
    int fired = 0;
    QObject::connect(&grabber, &KeyGrabber::pressed, [&] { ++fired; });
    {
        SCOPED_TRACE("over a window that has the focus");
        pressEachWay(fired);
    }
    const quint32 gone = window->id();
    window.reset();
    // The window gone, the window manager puts the focus where it keeps it while no
    // application has it (icewm: a window of its own), and over the bare desktop
    // the server looks for no grab below the root.
    SCOPED_TRACE("over the bare desktop, with no window focused");
    ASSERT_TRUE(test::waitUntil([&] {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(desktop.display(), &focus, &revert);
        return focus != gone;
    }));
    ASSERT_TRUE(moveOverBareDesktop(desktop.display()));
    pressEachWay(fired);
}

TEST(GlobalInputTest, ACombinationHandedOnToTheProgramsOwnWindowFiresThereOnceUnlessTheWindowHoldsTheKeyboard)
{
    MenuKeyHolder menuKey(XK_Super_L);
    test::LiveDesktop desktop;
    KeyWindow window;
    window.setGeometry(40, 40, 300, 200);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(test::waitUntil([&] { return QApplication::activeWindow() == &window; }));
    // Over the bare desktop, the server looks for no grab below the root.
    ASSERT_TRUE(moveOverBareDesktop(desktop.display()));

    x11::X11KeyGrabber grabber;
    const KeyCombination combination{XK_F8, modifier::command | modifier::shift};
    ASSERT_TRUE(grabber.grab(combination));
    int fired = 0;
    QObject::connect(&grabber, &KeyGrabber::pressed, [&] { ++fired; });
    pressEachWay(fired);
    EXPECT_EQ(window.typed, 0);

    // Holding the whole keyboard, as the shortcut recorder does, the window gets
    // the combination as a key.
    window.grabKeyboard();
    ASSERT_EQ(xdotool({"key", "--delay", "40", "shift+super+F8"}), 0);
    EXPECT_TRUE(test::waitUntil([&] { return window.typed == 1; }));
    window.releaseKeyboard();
    EXPECT_EQ(fired, 2);
}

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
