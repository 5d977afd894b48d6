#include "platform/x11/DesktopRequests.h"
#include "platform/x11/X11SystemEvents.h"
#include "support/LiveDesktop.h"
#include "support/PrivateXServer.h"
#include "support/WaitUntil.h"

#include <QElapsedTimer>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gtest/gtest.h>

using namespace vorlune;
using namespace vorlune::test;

namespace {

// A window manager that steps through desktops one at a time, as some take tens of
// milliseconds a step: the test plays it on an X server of its own, seeing the
// requests and showing each desktop on the way by hand.
class SteppingWindowManager {
public:
    SteppingWindowManager() : m_server(false)
    {
        if (m_server.isRunning())
            m_display = XOpenDisplay(m_server.displayName().constData());
        if (m_display) {
            setRoot("_NET_NUMBER_OF_DESKTOPS", 6);
            show(0);
        }
    }
    ~SteppingWindowManager()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }

    bool isOpen() const { return m_display != nullptr; }
    QByteArray displayName() const { return m_server.displayName(); }
    // Another client's request, as Vorlune's steps, a pager or wmctrl send it.
    void request(unsigned long desktop) { x11::desktoprequests::requestCurrentDesktop(m_display, desktop); }
    void show(unsigned long desktop) { setRoot("_NET_CURRENT_DESKTOP", desktop); }

private:
    // Waits until the server has made the change: a watcher started afterwards
    // never hears of it, and one started before hears of it in order.
    void setRoot(const char *property, unsigned long value)
    {
        XChangeProperty(m_display, DefaultRootWindow(m_display), XInternAtom(m_display, property, False), XA_CARDINAL,
                        32, PropModeReplace, reinterpret_cast<unsigned char *>(&value), 1);
        XSync(m_display, False);
    }

    PrivateXServer m_server;
    Display *m_display = nullptr;
};

// Lets the event loop run for a while.
void pump(int ms)
{
    waitUntil([] { return false; }, ms);
}

// The stepping window manager with Vorlune's watcher on its server, counting the
// desktop changes the watcher reports.
struct SteppingDesktopWatch {
    SteppingDesktopWatch()
    {
        // Steps a busy machine spaces out never outlast a hold this long.
        events.switchHoldMs = 120'000;
        QObject::connect(&events, &SystemEvents::activeDesktopChanged, [this] { ++changed; });
    }

    testing::AssertionResult isReady() const
    {
        if (!windowManager.isOpen())
            return testing::AssertionFailure() << "the stepping window manager has no X server";
        if (!events.isConnected())
            return testing::AssertionFailure() << "the watcher did not connect";
        return testing::AssertionSuccess();
    }

    // Asks for each of `asked` back to back; then, as a slow window manager steps,
    // shows each desktop on the way in turn, 80 ms apart.
    void askThenStep(std::initializer_list<unsigned long> asked, std::initializer_list<unsigned long> shown)
    {
        for (unsigned long desktop : asked)
            windowManager.request(desktop);
        pump(50);
        for (unsigned long desktop : shown) {
            windowManager.show(desktop);
            pump(80);
        }
    }

    // Waits for a report, then a while longer: exactly one must have come.
    testing::AssertionResult reportsOneChange()
    {
        if (!waitUntil([&] { return changed > 0; }, 10'000))
            return testing::AssertionFailure() << "no desktop change was reported";
        pump(200);
        if (changed != 1)
            return testing::AssertionFailure() << changed << " desktop changes were reported";
        return testing::AssertionSuccess();
    }

    SteppingWindowManager windowManager;
    x11::X11SystemEvents events{windowManager.displayName(), QDBusConnection(QString())};
    int changed = 0;
};

} // namespace

TEST(X11SystemEventsTest, DesktopSwitchAndCountChangeAreReportedPromptly)
{
    LiveDesktop desktop;
    ASSERT_TRUE(showDesktops(desktop, 4, 0));

    x11::X11SystemEvents events({}, QDBusConnection(QString()));
    ASSERT_TRUE(events.isConnected());
    // Nothing was asked for, so nothing may be held back: a hold this long would
    // stand out from a prompt report however slow the machine.
    events.switchHoldMs = 120'000;
    int changed = 0;
    QObject::connect(&events, &SystemEvents::activeDesktopChanged, [&] { ++changed; });

    ASSERT_EQ(run({"wmctrl", "-s", "2"}), 0);
    ASSERT_TRUE(waitUntil([&] { return changed > 0; }, 20'000));

    changed = 0;
    ASSERT_EQ(run({"wmctrl", "-n", "5"}), 0);
    EXPECT_TRUE(waitUntil([&] { return changed > 0; }, 20'000));

    ASSERT_EQ(run({"wmctrl", "-s", "0"}), 0);
    ASSERT_EQ(run({"wmctrl", "-n", "4"}), 0);
    EXPECT_TRUE(desktop.waitForCardinal("_NET_NUMBER_OF_DESKTOPS", 4));
}

TEST(X11SystemEventsTest, WindowManagerRestartIsReported)
{
    LiveDesktop desktop;
    ASSERT_TRUE(desktop.isOpen());
    x11::X11SystemEvents events({}, QDBusConnection(QString()));
    int restarted = 0;
    QObject::connect(&events, &x11::X11SystemEvents::windowManagerChanged, [&] { ++restarted; });
    ASSERT_EQ(restartWindowManager(), 0);
    EXPECT_TRUE(waitUntil([&] { return restarted > 0; }, 10'000));
    ASSERT_TRUE(waitUntil([&] { return run({"wmctrl", "-d"}) == 0; }, 10'000));
}

TEST(X11SystemEventsTest, DesktopsPassedOnTheWayToARequestedOneAreNotReported)
{
    SteppingDesktopWatch watch;
    ASSERT_TRUE(watch.isReady());

    // Three steps asked for back to back, shown 80 ms apart.
    watch.askThenStep({1, 2, 3}, {1, 2, 3});
    EXPECT_TRUE(watch.reportsOneChange());
}

TEST(X11SystemEventsTest, ARequestNotReadYetIsTakenInWhenTheCurrentDesktopChanges)
{
    SteppingDesktopWatch watch;
    ASSERT_TRUE(watch.isReady());
    watch.events.requestsRestMs = 600'000; // read once, the requests wake nobody again

    watch.windowManager.request(1);
    pump(50);
    watch.windowManager.show(1);
    ASSERT_TRUE(watch.reportsOneChange());

    watch.changed = 0;
    watch.askThenStep({4}, {2, 3, 4});
    EXPECT_TRUE(watch.reportsOneChange());
}

TEST(X11SystemEventsTest, ADesktopChangeNobodyAskedForIsReported)
{
    SteppingDesktopWatch watch;
    ASSERT_TRUE(watch.isReady());

    watch.windowManager.show(2);
    EXPECT_TRUE(watch.reportsOneChange());
}

TEST(X11SystemEventsTest, ARequestTheWindowManagerIgnoresHoldsAReportOnlyForAWhile)
{
    SteppingDesktopWatch watch;
    ASSERT_TRUE(watch.isReady());
    watch.events.switchHoldMs = 300;

    watch.windowManager.request(5);
    pump(50);
    watch.windowManager.show(1);
    EXPECT_TRUE(waitUntil([&] { return watch.changed == 1; }, 10'000));

    // A request for the desktop already shown reports nothing.
    watch.changed = 0;
    watch.windowManager.request(1);
    pump(600);
    EXPECT_EQ(watch.changed, 0);
}
