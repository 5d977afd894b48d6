#include "core/spaces/ServerWindowSource.h"
#include "live/LiveLayer.h"
#include "support/LiveDesktop.h"
#include "support/TestWindow.h"
#include "support/WaitUntil.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vorlune;
using namespace vorlune::test;

TEST(X11DesktopControlTest, NamesAreReadUpToTheCountAndIdentitiesMoveWithTheirDesktops)
{
    LiveDesktop desktop;
    ASSERT_TRUE(desktop.isOpen());
    LiveLayer layer;
    x11::X11WindowServer &server = layer.server;
    ASSERT_TRUE(server.requestDesktopCount(3));
    ASSERT_TRUE(desktop.waitForCardinal("_NET_NUMBER_OF_DESKTOPS", 3));
    ASSERT_TRUE(server.setDesktopNames({"one", "two", "three", "stale"}));
    EXPECT_EQ(server.desktopNames(), (QStringList{"one", "two", "three"}));

    TestWindow window(desktop.display(), {});
    ASSERT_TRUE(window.waitUntilManaged());
    ASSERT_TRUE(server.moveWindowToDesktop(window.id(), 2));
    ASSERT_TRUE(waitUntil([&] {
        for (const WindowPlacement &placement : server.windowPlacements()) {
            if (placement.window == window.id())
                return placement.desktop == 2;
        }
        return false;
    }));

    const QStringList before = layer.uuids();
    ASSERT_EQ(before.size(), 3);
    // Reorder: the last desktop becomes the first, its window and identity with it.
    ASSERT_TRUE(server.moveWindowToDesktop(window.id(), 0));
    ASSERT_TRUE(server.permuteDesktopIdentities({2, 0, 1}));
    EXPECT_EQ(layer.uuids(), (QStringList{before[2], before[0], before[1]}));
    EXPECT_FALSE(server.permuteDesktopIdentities({0, 0, 1}));

    // Delete the middle desktop: drop its identity first, then lower the count.
    ASSERT_TRUE(server.permuteDesktopIdentities({0, 2}));
    ASSERT_TRUE(server.requestDesktopCount(2));
    ASSERT_TRUE(desktop.waitForCardinal("_NET_NUMBER_OF_DESKTOPS", 2));
    // The window manager gives the new count before it moves a desktop shown past
    // it (one an earlier test on the same desktop left shown) back inside.
    ASSERT_TRUE(waitUntil([&] {
        const auto current = desktop.rootCardinal("_NET_CURRENT_DESKTOP");
        return current && *current < 2;
    }));
    EXPECT_EQ(layer.uuids(), (QStringList{before[2], before[1]}));

    ASSERT_TRUE(server.moveWindowToDesktop(window.id(), std::nullopt));
    ASSERT_TRUE(waitUntil([&] {
        const auto spaces = layer.api.spacesForWindows({window.id()}, 7);
        return spaces.size() == 2;
    }));
    ASSERT_TRUE(server.requestDesktopCount(4));
    EXPECT_TRUE(desktop.waitForCardinal("_NET_NUMBER_OF_DESKTOPS", 4));
}

// Other programs set their own window properties: odd values never crash the
// list and never place a window on a desktop that does not exist.
TEST(X11DesktopControlTest, DamagedWindowPropertiesAreReadSafely)
{
    LiveDesktop desktop;
    ASSERT_TRUE(desktop.isOpen());
    ASSERT_EQ(run({"wmctrl", "-n", "4"}), 0);
    ASSERT_TRUE(desktop.waitForCardinal("_NET_NUMBER_OF_DESKTOPS", 4));
    TestWindow::Options options;
    options.wmClass = QByteArray(200'000, 'k'); // no NUL at all
    options.title = QByteArray("%s%n%x ../../etc/passwd");
    TestWindow window(desktop.display(), options);
    ASSERT_TRUE(window.waitUntilManaged());
    window.setRawProperty("_NET_WM_NAME", "UTF8_STRING", 8, QByteArray(300'000, '\xfe'));
    window.setRawProperty("_NET_WM_PID", "STRING", 8, QByteArray("1234"));
    window.setRawProperty("_NET_FRAME_EXTENTS", "CARDINAL", 8, QByteArray("ab"));
    window.setRawProperty("_NET_WM_WINDOW_OPACITY", "CARDINAL", 8, QByteArray("x"));
    long desktopNumber = 77;
    window.setRawProperty("_NET_WM_DESKTOP", "CARDINAL", 32,
                          QByteArray(reinterpret_cast<const char *>(&desktopNumber), sizeof desktopNumber));

    LiveLayer layer;
    const auto list = layer.server.windowList(WindowListOption::all);
    ASSERT_TRUE(list);
    const auto found = std::find_if(list->begin(), list->end(), [&](const WindowInfo &w) { return w.number == window.id(); });
    ASSERT_NE(found, list->end());
    EXPECT_EQ(found->ownerPid, std::nullopt);
    ASSERT_TRUE(found->ownerName);
    EXPECT_LE(found->ownerName->size(), 4096);
    ASSERT_TRUE(found->title);
    EXPECT_LE(found->title->size(), 4096);
    EXPECT_TRUE(layer.api.spacesForWindows({window.id()}, 7).isEmpty());
    // No process it can name: still a window on its desktop, without that hint to its application.
    const auto windows = ServerWindowSource::applicationWindows({*found});
    ASSERT_EQ(windows.size(), 1);
    EXPECT_EQ(windows.front().ownerPid, 0);
}

// The shown windows alone: those of another desktop and a minimised one are left
// out, one on every desktop stays, front to back as the full list orders them.
TEST(X11DesktopControlTest, TheOnScreenListHoldsOnlyTheWindowsShownNow)
{
    LiveDesktop desktop;
    ASSERT_TRUE(showDesktops(desktop, 3, 0));
    TestWindow shown(desktop.display(), {});
    TestWindow everywhere(desktop.display(), {});
    TestWindow elsewhere(desktop.display(), {});
    TestWindow minimised(desktop.display(), {});
    for (const TestWindow *window : {&shown, &everywhere, &elsewhere, &minimised})
        ASSERT_TRUE(window->waitUntilManaged());
    ASSERT_EQ(run({"wmctrl", "-i", "-r", everywhere.hexId(), "-t", "-1"}), 0);
    ASSERT_EQ(run({"wmctrl", "-i", "-r", elsewhere.hexId(), "-t", "2"}), 0);
    ASSERT_EQ(run({"xdotool", "windowminimize", "--sync", minimised.hexId()}), 0);

    LiveLayer layer;
    const auto ids = [](const QList<WindowInfo> &list, const QList<quint32> &among) {
        QList<quint32> found;
        for (const WindowInfo &window : list) {
            if (among.contains(window.number))
                found.append(window.number);
        }
        return found;
    };
    const QList<quint32> ours{shown.id(), everywhere.id(), elsewhere.id(), minimised.id()};
    QList<quint32> onScreen;
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto list = layer.server.windowList(WindowListOption::onScreenOnly);
            onScreen = list ? ids(*list, ours) : QList<quint32>{};
            return onScreen.size() == 2;
        },
        10'000));
    const auto all = layer.server.windowList(WindowListOption::all);
    ASSERT_TRUE(all);
    QList<quint32> expected = ids(*all, {shown.id(), everywhere.id()});
    EXPECT_EQ(onScreen, expected);
    const auto front = layer.server.windowList(WindowListOption::onScreenOnly);
    ASSERT_TRUE(front);
    const auto found = std::find_if(front->begin(), front->end(), [&](const WindowInfo &w) { return w.number == shown.id(); });
    ASSERT_NE(found, front->end());
    EXPECT_EQ(found->ownerName, "VorluneTest");
    EXPECT_EQ(found->title, "Test window");
}

namespace {

// Focuses `window` and reads the focused window until it is that one; absent after ten seconds.
std::optional<WindowInfo> focusedOnceItIs(LiveLayer &layer, const TestWindow &window)
{
    if (!window.waitUntilManaged() || run({"wmctrl", "-i", "-a", window.hexId()}) != 0)
        return std::nullopt;
    std::optional<WindowInfo> focused;
    const bool found = waitUntil(
        [&] {
            focused = layer.server.focusedWindow();
            return focused && focused->number == window.id();
        },
        10'000);
    return found ? focused : std::nullopt;
}

} // namespace

// A focused window without a class, of no process running here, goes by its title.
TEST(X11DesktopControlTest, AFocusedWindowNothingElseNamesGoesByItsTitle)
{
    LiveDesktop desktop;
    ASSERT_TRUE(showDesktops(desktop, 1, 0));
    TestWindow::Options options;
    options.wmClass.clear();
    options.title = "Untitled program";
    options.pid = 0x3ffffff0; // above any process id the kernel hands out
    TestWindow window(desktop.display(), options);
    LiveLayer layer;
    const auto focused = focusedOnceItIs(layer, window);
    ASSERT_TRUE(focused);
    EXPECT_EQ(focused->title, "Untitled program");
    EXPECT_EQ(focused->ownerName, "Untitled program");
}

// The focused window is read alone, for whose it is, only while it is shown.
TEST(X11DesktopControlTest, TheFocusedWindowIsReadAloneWhileItIsShown)
{
    LiveDesktop desktop;
    ASSERT_TRUE(showDesktops(desktop, 2, 0));
    TestWindow window(desktop.display(), {});
    LiveLayer layer;
    std::optional<WindowInfo> focused = focusedOnceItIs(layer, window);
    ASSERT_TRUE(focused);
    EXPECT_EQ(focused->ownerName, "VorluneTest");
    EXPECT_FALSE(focused->title) << "a window its class names was read whole";

    ASSERT_EQ(run({"wmctrl", "-i", "-r", window.hexId(), "-t", "1"}), 0);
    EXPECT_TRUE(waitUntil(
        [&] {
            focused = layer.server.focusedWindow();
            return !focused || focused->number != window.id();
        },
        10'000));
}
