#include "Vorlune/board/PreviewComposer.h"
#include "live/LiveLayer.h"
#include "platform/x11/CompositeWindowPictures.h"
#include "platform/x11/PreviewCapture.h"
#include "support/LiveDesktop.h"
#include "support/TestWindow.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <atomic>
#include <cstring>
#include <gtest/gtest.h>

using namespace vorlune;
using namespace vorlune::test;

TEST(X11PreviewTest, VisibleWindowIsCapturedAndComposedIntoAPng)
{
    LiveDesktop desktop;
    ASSERT_TRUE(showDesktops(desktop, 4, 0));
    TestWindow::Options options;
    options.geometry = QRect(100, 80, 320, 200);
    options.colour = 0x2266DD;
    TestWindow shown(desktop.display(), options);
    ASSERT_TRUE(shown.waitUntilManaged());
    TestWindow hidden(desktop.display(), {});
    ASSERT_TRUE(hidden.waitUntilManaged());

    LiveLayer layer;
    x11::PreviewCapture capture(layer.server.connection());
    ASSERT_TRUE(capture.imageForWindow(hidden.id()));
    ASSERT_EQ(run({"wmctrl", "-i", "-r", hidden.hexId(), "-t", "3"}), 0);
    // Windows of other desktops are not shown, so there is nothing to take.
    ASSERT_TRUE(waitUntil([&] { return !capture.imageForWindow(hidden.id()); }));
    const auto picture = capture.imageForWindow(shown.id());
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->size(), QSize(320, 200));
    EXPECT_EQ(picture->pixel(160, 100) & 0xFFFFFF, 0x2266DDu);
    EXPECT_FALSE(capture.imageForWindow(hidden.id()));
    EXPECT_FALSE(capture.imageForWindow(0x1));

    const auto preview = app::PreviewComposer::compose({{QRectF(100, 80, 320, 200), *picture}},
                                                       QRectF(0, 0, 1280, 800), QSizeF(192, 120), 2.0);
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->size(), QSize(384, 240));
    QTemporaryDir folder;
    const QString path = folder.filePath("preview.png");
    ASSERT_TRUE(preview->save(path, "PNG"));
    const QImage loaded(path);
    ASSERT_FALSE(loaded.isNull());
    // The window sits at (15, 12) to (63, 42) points in the thumbnail, so (39, 27) → (78, 54) pixels.
    EXPECT_EQ(loaded.pixel(78, 54), 0xFF2266DDu);
    EXPECT_EQ(qAlpha(loaded.pixel(300, 200)), 0);
}

namespace {

// A window of another program's: this process's own windows are never pictured.
TestWindow::Options picturedWindow(unsigned long colour)
{
    TestWindow::Options options;
    options.geometry = QRect(60, 60, 480, 300);
    options.colour = colour;
    options.pid = 1;
    return options;
}

// Turns the window-picture thread on, once it has said it can picture windows here.
::testing::AssertionResult startPicturing(x11::CompositeWindowPictures &pictures)
{
    if (const auto problem = pictures.problem())
        return ::testing::AssertionFailure() << problem->toStdString();
    pictures.setActive(true);
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(X11PreviewTest, LeavingADesktopKeepsItsWindowsPicturesUntilTheWindowGoes)
{
    LiveDesktop desktop;
    ASSERT_TRUE(showDesktops(desktop, 3, 0));
    x11::CompositeWindowPictures pictures;
    ASSERT_TRUE(startPicturing(pictures));

    auto window = std::make_unique<TestWindow>(desktop.display(), picturedWindow(0x22AA44));
    ASSERT_TRUE(window->waitUntilManaged());
    const quint32 id = window->id();
    // The user leaves the desktop: the window is hidden, and its picture is taken
    // from what it last showed. The thread may still be meeting the new window:
    // the user comes back and leaves again until the picture is there.
    EXPECT_FALSE(pictures.cache().picture(id));
    ASSERT_TRUE(waitUntil(
        [&] {
            run({"wmctrl", "-s", "0"});
            run({"wmctrl", "-s", "1"});
            return waitUntil([&] { return pictures.cache().picture(id).has_value(); }, 5000);
        },
        60'000));
    const auto picture = pictures.cache().picture(id);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->size, QSize(384, 240));
    quint32 middle = 0;
    std::memcpy(&middle, picture->pixels.constData() + (120 * 384 + 192) * 4, 4);
    EXPECT_EQ(middle, 0xFF22AA44u);
    const auto application = pictures.application(id);
    ASSERT_TRUE(application);
    EXPECT_EQ(application->className, "VorluneTest");

    // The window goes: its picture goes with it, as X11 will give its id to another.
    window.reset();
    EXPECT_TRUE(waitUntil([&] { return !pictures.cache().picture(id); }));

    // Turned off, nothing is kept.
    pictures.setActive(false);
    ASSERT_EQ(run({"wmctrl", "-s", "0"}), 0);
}

TEST(X11PreviewTest, AWindowFirstShownByASwitchIsPicturedWhenItsDesktopIsLeft)
{
    LiveDesktop desktop;
    ASSERT_TRUE(showDesktops(desktop, 3, 0));
    x11::CompositeWindowPictures pictures;
    ASSERT_TRUE(startPicturing(pictures));

    TestWindow::Options options = picturedWindow(0x3355CC);
    options.desktop = 2; // never shown before the user goes there
    TestWindow window(desktop.display(), options);
    const quint32 id = window.id();
    // The user goes to its desktop through another (the window shown with the
    // switch among the events the thread reads together), stays until the thread
    // has taken that in, and leaves.
    ASSERT_TRUE(waitUntil(
        [&] {
            run({"wmctrl", "-s", "1"});
            run({"wmctrl", "-s", "2"});
            if (!desktop.waitForCardinal("_NET_CURRENT_DESKTOP", 2))
                return false;
            pictures.windowChanges();
            run({"wmctrl", "-s", "0"});
            return waitUntil([&] { return pictures.cache().picture(id).has_value(); }, 5000);
        },
        60'000));
    const auto picture = pictures.cache().picture(id);
    ASSERT_TRUE(picture);
    quint32 middle = 0;
    std::memcpy(&middle, picture->pixels.constData() + (120 * 384 + 192) * 4, 4);
    EXPECT_EQ(middle, 0xFF3355CCu);
}

TEST(X11PreviewTest, WithPicturesOffADesktopSwitchChangesNothingTheBoardLists)
{
    LiveDesktop desktop;
    ASSERT_TRUE(showDesktops(desktop, 3, 0));
    x11::CompositeWindowPictures pictures;
    ASSERT_FALSE(pictures.problem());
    TestWindow::Options options;
    options.pid = 1;
    TestWindow window(desktop.display(), options);
    ASSERT_TRUE(window.waitUntilManaged());
    // The thread may be too busy to answer at once: it is asked again until it does.
    const auto changes = [&] {
        std::optional<quint64> count;
        EXPECT_TRUE(waitUntil([&] { return (count = pictures.windowChanges()).has_value(); }));
        return count.value_or(0);
    };
    // The user leaves the window's desktop and comes back: the window is hidden and
    // shown again. A round may still meet the window manager's last words on the
    // new window, so the rounds go on until one is quiet.
    const auto switchedAwayAndBack = [&] {
        const quint64 before = changes();
        EXPECT_EQ(run({"wmctrl", "-s", "1"}), 0);
        EXPECT_TRUE(desktop.waitForCardinal("_NET_CURRENT_DESKTOP", 1));
        EXPECT_EQ(run({"wmctrl", "-s", "0"}), 0);
        EXPECT_TRUE(desktop.waitForCardinal("_NET_CURRENT_DESKTOP", 0));
        return changes() - before;
    };
    bool quiet = false;
    for (int round = 0; round < 5 && !quiet; ++round)
        quiet = switchedAwayAndBack() == 0;
    // fluxbox and xfwm4 tell the window more at each switch than that it was
    // hidden and shown (fluxbox its place again), which still counts.
    if (windowManagerName() == "openbox" || windowManagerName() == "icewm") {
        EXPECT_TRUE(quiet);
    }

    // What the Board lists still counts: the window goes to another desktop.
    const quint64 before = changes();
    ASSERT_EQ(run({"wmctrl", "-i", "-r", window.hexId(), "-t", "2"}), 0);
    EXPECT_TRUE(waitUntil([&] { return changes() > before; }));
    ASSERT_EQ(run({"wmctrl", "-i", "-r", window.hexId(), "-t", "0"}), 0);

    // With pictures on, the windows shown and hidden change their pictures.
    pictures.setActive(true);
    EXPECT_GT(switchedAwayAndBack(), 0u);
    pictures.setActive(false);
}

TEST(X11PreviewTest, VorlunesOwnWindowsOpenedAndClosedChangeNothingTheBoardLists)
{
    LiveDesktop desktop;
    ASSERT_TRUE(showDesktops(desktop, 2, 0));
    x11::CompositeWindowPictures pictures;
    ASSERT_FALSE(pictures.problem());
    std::optional<quint64> before;
    ASSERT_TRUE(waitUntil([&] { return (before = pictures.windowChanges()).has_value(); }));
    // As the Board does: a window of this process shown and closed again at once,
    // the thread reading the window manager's lists while it goes.
    for (int round = 0; round < 5; ++round) {
        TestWindow own(desktop.display(), TestWindow::Options{});
        ASSERT_TRUE(own.waitUntilManaged());
    }
    std::optional<quint64> after;
    ASSERT_TRUE(waitUntil([&] { return (after = pictures.windowChanges()).has_value(); }));
    EXPECT_EQ(after, before);
}
