#include "platform/x11/X11SystemEvents.h"
#include "support/LiveDesktop.h"
#include "support/WaitUntil.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace vorlune;
using namespace vorlune::test;

TEST(X11SystemEventsTest, DesktopSwitchAndCountChangeAreReportedPromptly)
{
    LiveDesktop desktop;
    ASSERT_TRUE(desktop.isOpen());
    ASSERT_TRUE(showDesktops(desktop, 4, 0));

    x11::X11SystemEvents events({}, QDBusConnection(QString()));
    ASSERT_TRUE(events.isConnected());
    int changed = 0;
    QObject::connect(&events, &SystemEvents::activeDesktopChanged, [&] { ++changed; });

    ASSERT_EQ(run({"wmctrl", "-s", "2"}), 0);
    ASSERT_TRUE(waitUntil([&] { return changed > 0; }, 3000));

    changed = 0;
    ASSERT_EQ(run({"wmctrl", "-n", "5"}), 0);
    EXPECT_TRUE(waitUntil([&] { return changed > 0; }, 3000));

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
    ASSERT_EQ(run({"openbox", "--restart"}), 0);
    EXPECT_TRUE(waitUntil([&] { return restarted > 0; }));
    ASSERT_TRUE(waitUntil([&] { return run({"wmctrl", "-d"}) == 0; }));
}
