#include "support/LiveDesktop.h"

#include <gtest/gtest.h>

using namespace vorlune::test;

// The test desktop is a real X server with a real window manager: what wmctrl asks
// for shows up in the root window's properties.
TEST(TestDesktopTest, WindowManagerFollowsDesktopRequests)
{
    LiveDesktop desktop;
    ASSERT_TRUE(desktop.isOpen()) << "no X display: run the tests through scripts/test";

    ASSERT_EQ(run({"wmctrl", "-n", "4"}), 0);
    ASSERT_TRUE(desktop.waitForCardinal("_NET_NUMBER_OF_DESKTOPS", 4));
    ASSERT_EQ(run({"wmctrl", "-s", "2"}), 0);
    ASSERT_TRUE(desktop.waitForCardinal("_NET_CURRENT_DESKTOP", 2));
    EXPECT_EQ(desktop.rootCardinal("_NET_NUMBER_OF_DESKTOPS"), 4u);

    ASSERT_EQ(run({"wmctrl", "-s", "0"}), 0);
    EXPECT_TRUE(desktop.waitForCardinal("_NET_CURRENT_DESKTOP", 0));
}
