/*
 * Opens windows on a live desktop, spreads them over desktops with wmctrl, and checks that the
 * index lists each desktop's windows from front to back. The desktop ids come from a provider
 * snapshot, and the windows from a source over the same layer's api. Results are cut down to the
 * test's own windows, since a live desktop may show others.
 */
#include "core/spaces/ServerWindowSource.h"
#include "core/spaces/WindowIndex.h"
#include "live/LiveLayer.h"
#include "support/LiveDesktop.h"
#include "support/TestWindow.h"
#include "support/WaitUntil.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace vorlune;
using namespace vorlune::test;

namespace {

// Keeps the order of the input, so comparing the result with a list also checks the stacking
// order.
QList<quint32> idsOf(const QList<DesktopWindow> &windows, const QSet<quint32> &ours)
{
    QList<quint32> result;
    for (const DesktopWindow &window : windows) {
        if (ours.contains(window.id))
            result.append(window.id);
    }
    return result;
}

QString xprop(const QString &window, const QString &property)
{
    QProcess process;
    process.start("xprop", {"-id", window, property});
    // The outcome is not checked: a run that fails or times out gives empty or partial text, which
    // a polling caller simply reads again.
    process.waitForFinished(30'000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace

TEST(X11WindowIndexTest, WindowsAreGroupedByDesktopFrontToBack)
{
    LiveDesktop desktop;
    ASSERT_TRUE(showDesktops(desktop, 4, 0));

    TestWindow back(desktop.display(), {});
    ASSERT_TRUE(back.waitUntilManaged());
    TestWindow moved(desktop.display(), {});
    ASSERT_TRUE(moved.waitUntilManaged());
    TestWindow front(desktop.display(), {});
    ASSERT_TRUE(front.waitUntilManaged());
    TestWindow::Options stickyOptions;
    // EWMH uses this value for a window shown on all desktops.
    stickyOptions.desktop = 0xFFFFFFFFu;
    TestWindow sticky(desktop.display(), stickyOptions);
    ASSERT_TRUE(sticky.waitUntilManaged());
    TestWindow::Options tinyOptions;
    tinyOptions.geometry = QRect(10, 10, 60, 40);
    TestWindow tiny(desktop.display(), tinyOptions);
    ASSERT_TRUE(tiny.waitUntilManaged());
    ASSERT_EQ(run({"wmctrl", "-i", "-r", moved.hexId(), "-t", "1"}), 0);
    // wmctrl only asks the window manager for the move, so wait until the property shows it.
    // Desktops count from 0, so 1 is spaces[1] below.
    ASSERT_TRUE(waitUntil([&] { return xprop(moved.hexId(), "_NET_WM_DESKTOP").endsWith("= 1"); }));
    ASSERT_EQ(run({"wmctrl", "-i", "-a", front.hexId()}), 0);

    LiveLayer layer;
    const auto snapshot = layer.provider.snapshot();
    ASSERT_TRUE(snapshot);
    QList<SpaceId> spaces;
    for (const Space &space : snapshot->displays[0].spaces)
        spaces.append(space.id);
    ServerWindowSource source(layer.api);
    const QSet<quint32> ours{back.id(), moved.id(), front.id(), sticky.id(), tiny.id()};
    const auto groups = WindowIndex::windowsBySpace(source, spaces);

    ASSERT_TRUE(groups.contains(spaces[0]));
    ASSERT_TRUE(groups.contains(spaces[1]));
    // The sticky and the tiny window are in ours too, so this equality also proves that the index
    // leaves them out.
    EXPECT_EQ(idsOf(groups.at(spaces[0]), ours), (QList<quint32>{front.id(), back.id()}));
    EXPECT_EQ(idsOf(groups.at(spaces[1]), ours), QList<quint32>{moved.id()});

    const auto windows = source.windows();
    const auto found = std::find_if(windows.begin(), windows.end(), [&](const DesktopWindow &w) { return w.id == front.id(); });
    ASSERT_NE(found, windows.end());
    EXPECT_EQ(found->ownerName, "VorluneTest");
    EXPECT_EQ(found->title, "Test window");
    EXPECT_EQ(found->ownerPid, qint32(QCoreApplication::applicationPid()));
    EXPECT_GE(found->bounds.width(), 300);
    // The windows carry this process's pid, so passing it drops them, and a desktop with no
    // windows left gets no group.
    EXPECT_EQ(WindowIndex::windowsBySpace(source, spaces, qint32(QCoreApplication::applicationPid())).size(), 0u);
}
