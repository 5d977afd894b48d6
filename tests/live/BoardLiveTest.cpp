/*
 * Opens the Board inside the test process on a live X display and checks what the user and the
 * window manager would see: pixels on the screen, the window's frame and states, and keys sent
 * from outside. The base fixture supplies the state and this one builds the controller on it. One
 * test opens the Board afresh, types into it and closes it; the other marks its window with
 * leftover properties first. The waits process Qt events as they poll, because the Board lives in
 * the same process.
 */
#include <gtest/gtest.h>

#include "Vorlune/state/AppSettings.h"
#include "Vorlune/state/AppState.h"
#include "Vorlune/board/BoardSurface.h"
#include "Vorlune/board/BoardTileGrid.h"
#include "Vorlune/board/DesktopGridView.h"
#include "Vorlune/shell/LiveEnvironment.h"
#include "Vorlune/board/BoardController.h"
#include "Vorlune/shell/BoardWiring.h"
#include "core/automations/NotificationSender.h"
#include "core/catalog/DesktopCatalog.h"
#include "LiveAppState.h"
#include "support/LiveDesktop.h"
#include "support/TestWindow.h"
#include "support/WaitUntil.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QWindow>
// X11 last: its macros clash with names in the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

using namespace vorlune;
using namespace vorlune::app;
using test::LiveDesktop;

namespace {

constexpr int boardDesktopCount = 4;

// Samples every ninth pixel in both directions, enough to tell a painted Board from a plain
// surface at little cost: a 1920 by 1080 image takes 214 times 120, or 25680, samples. Colours
// that fall between the samples are not counted.
int distinctColours(const QImage &image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 9)
        for (int x = 0; x < image.width(); x += 9)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

// Returns the states set on the window at this moment; a window without the property is expected
// to give an empty list.
QList<Atom> windowStates(Display *display, Window window)
{
    QList<Atom> states;
    for (const long state : test::propertyItems(display, window, "_NET_WM_STATE", XA_ATOM))
        states.append(Atom(state));
    return states;
}

class BoardLiveTest : public test::LiveControllerTest<BoardController> {
protected:
    BoardLiveTest() : LiveControllerTest(boardDesktopCount, 0) {}

    std::unique_ptr<BoardController> makeController() override
    {
        // The controller works on the fixture's own state, so the catalog a test refreshes is the
        // one the Board shows.
        return std::make_unique<BoardController>(boardServices(*state), files.live->platform.displaySource);
    }
};

} // namespace

TEST_F(BoardLiveTest, TheBoardCoversTheScreenWithItsTilesAndCloses)
{
    state->catalog().refresh();
    ASSERT_EQ(state->catalog().allDesktops().size(), boardDesktopCount);
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    // Kept only for the failure message, to tell a Board that never appeared from one painted with
    // too few colours.
    const int before = distinctColours(screen->grabWindow(0).toImage());

    controller->open();
    ASSERT_EQ(controller->surfaces().size(), 1);
    BoardSurface &surface = *controller->surfaces().first();
    EXPECT_EQ(surface.gridView().tileGrid()->cardsInOrder().size(), boardDesktopCount);
    ASSERT_TRUE(test::waitUntil([&] {
        QCoreApplication::processEvents();
        // Visible is Qt's own view of the widget; exposed means the window system has shown its
        // window, so both are needed before looking at pixels.
        return surface.panel().isVisible() && surface.panel().windowHandle()->isExposed();
    }));
    QImage shot;
    ASSERT_TRUE(test::waitUntil([&] {
        // Both conditions must hold in the same shot. Many colours alone could come from the
        // desktop behind, and a dark spot alone from an empty backdrop. The spot lies in the
        // middle, 20 pixels above the lower edge: row 1060 on a screen 1080 high.
        QCoreApplication::processEvents();
        shot = screen->grabWindow(0).toImage();
        // The Board's backdrop is dark; its tiles are coloured.
        return distinctColours(shot) > 20 && shot.pixelColor(shot.width() / 2, shot.height() - 20).lightness() < 80;
    })) << "colours before: " << before << ", on the Board: " << distinctColours(shot);

    // Every window manager lets it cover the whole screen, panels included, and keeps
    // it off taskbars and pagers (a utility window kept above others is shrunk or moved
    // by some of them).
    Display *display = desktop.display();
    const Window panelWindow = Window(surface.panel().winId());
    // The window manager places the window in its own time, so the frame is polled; the states are
    // read only after that.
    EXPECT_TRUE(test::waitUntil([&] { return test::rootFrame(display, panelWindow) == screen->geometry(); }, 20'000))
        << "frame " << test::rootFrame(display, panelWindow).x() << "," << test::rootFrame(display, panelWindow).y() << " "
        << test::rootFrame(display, panelWindow).width() << "x" << test::rootFrame(display, panelWindow).height();
    const QList<Atom> states = windowStates(display, panelWindow);
    for (const char *state : {"_NET_WM_STATE_FULLSCREEN", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"})
        EXPECT_TRUE(states.contains(XInternAtom(display, state, False))) << state;

    if (const QString path = qEnvironmentVariable("VORLUNE_BOARD_SNAPSHOT"); !path.isEmpty())
        shot.save(path);

    // The panel has the keyboard: typing reaches the Board, Escape closes it.
    ASSERT_TRUE(test::waitUntil([&] {
        QCoreApplication::processEvents();
        return surface.panel().isActiveWindow();
    }));
    // xdotool sends the keys to whichever window has the focus, so typing before the panel is
    // active would lose them to another window.
    ASSERT_EQ(test::run({"xdotool", "type", "--delay", "20", "de"}), 0);
    EXPECT_TRUE(test::waitUntil([&] {
        QCoreApplication::processEvents();
        return surface.model().query() == QStringLiteral("de");
    }));
    ASSERT_EQ(test::run({"xdotool", "key", "Escape"}), 0);
    EXPECT_TRUE(test::waitUntil([&] {
        QCoreApplication::processEvents();
        return !controller->isVisible();
    }));
}

// A window manager that goes leaves its word on the windows it had: the desktop it put
// them on and states such as hidden. A Board window left so shows over the desktop in
// view, with the keyboard, when it opens again.
TEST_F(BoardLiveTest, ABoardLeftOnAnotherDesktopAndHiddenByAWindowManagerThatWentShowsWhereTheUserIs)
{
    // Creates the surface, and with it the X window, before the Board is opened, so that there is
    // a window to leave marks on.
    controller->prewarm();
    ASSERT_EQ(controller->surfaces().size(), 1);
    BoardSurface &surface = *controller->surfaces().first();
    Display *display = desktop.display();
    const Window panelWindow = Window(surface.panel().winId());
    // Xlib takes 32-bit property data as an array of longs, so the value must be a long even where
    // that has 64 bits.
    const long otherDesktop = 2;
    XChangeProperty(display, panelWindow, XInternAtom(display, "_NET_WM_DESKTOP", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char *>(&otherDesktop), 1);
    const Atom hidden = XInternAtom(display, "_NET_WM_STATE_HIDDEN", False);
    const long leftStates[] = {long(hidden), long(XInternAtom(display, "_NET_WM_STATE_FOCUSED", False))};
    XChangeProperty(display, panelWindow, XInternAtom(display, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(leftStates), 2);
    // Xlib holds requests back in a buffer; this makes the server carry out both changes before
    // the Board opens.
    XSync(display, False);

    controller->open();
    const auto viewable = [&] {
        XWindowAttributes attributes;
        return XGetWindowAttributes(display, panelWindow, &attributes) && attributes.map_state == IsViewable;
    };
    EXPECT_TRUE(test::waitUntil(
        [&] {
            // Being mapped is not enough: the Board must also get the keyboard, which is why both
            // are asked for in one poll.
            QCoreApplication::processEvents();
            return viewable() && surface.panel().isActiveWindow();
        },
        20'000))
        << "viewable: " << viewable() << ", keyboard: " << surface.panel().isActiveWindow() << ", desktop shown: "
        << desktop.rootCardinal("_NET_CURRENT_DESKTOP").value_or(99);
    // The leftover state must be gone from the window itself, not merely be without effect.
    EXPECT_FALSE(windowStates(display, panelWindow).contains(hidden));
}
