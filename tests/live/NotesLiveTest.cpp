/*
 * Checks against a running window manager that a desktop's note and its nub stay on that desktop
 * and leave the user where they are. The fixture connects a notes controller to the live
 * application state. The tests act through the controller or switch desktops with wmctrl, then
 * read most results from X properties and window attributes rather than from Qt. After an outside
 * switch a test refreshes the catalog itself when the controller is meant to know of it.
 */
#include <gtest/gtest.h>

#include "LiveAppState.h"
#include "Vorlune/state/AppSettings.h"
#include "Vorlune/state/AppState.h"
#include "Vorlune/notes/NotePanel.h"
#include "Vorlune/notes/NotesController.h"
#include "Vorlune/notes/NubPanel.h"
#include "core/catalog/DesktopCatalog.h"
#include "core/tracking/NotesStore.h"
#include "platform/x11/DesktopRequests.h"
#include "support/LiveDesktop.h"
#include "support/WaitUntil.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

using namespace vorlune;
using namespace vorlune::app;
using test::LiveDesktop;

namespace {

constexpr int notesDesktopCount = 3;

class NotesLiveTest : public test::LiveControllerTest<NotesController> {
protected:
    NotesLiveTest() : LiveControllerTest(notesDesktopCount, 1) {}

    std::unique_ptr<NotesController> makeController() override
    {
        // The state may report a desktop before the controller has been made or after it has gone,
        // so the callback checks for one first.
        state->onCurrentDesktopChanged = [this](const std::optional<Desktop> &desktop) {
            if (controller)
                controller->currentDesktopChanged(desktop);
        };
        return std::make_unique<NotesController>(NotesController::Services{
            settings, state->catalog(), state->notes(), state->ewmh(), state->displayHelpers()});
    }

    void TearDown() override
    {
        // The controller goes first because it was built on services that the state hands out.
        controller.reset();
        state.reset();
        files.live.reset();
        if (previousCount)
            test::run({"wmctrl", "-s", "0"});
        LiveControllerTest::TearDown();
    }

    // The desktop the window manager keeps a window on; absent while it has none.
    std::optional<quint32> desktopOf(QWidget *window) const
    {
        const auto value = x11::desktoprequests::windowCardinal(desktop.display(), Window(window->winId()),
                                                                "_NET_WM_DESKTOP");
        return value ? std::optional<quint32>(quint32(*value)) : std::nullopt;
    }

    bool isViewable(QWidget *window) const
    {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(desktop.display(), Window(window->winId()), &attributes))
            return false;
        // IsViewable asks for the window and all its ancestors to be mapped, so a window hidden by
        // unmapping its frame counts as hidden too.
        return attributes.map_state == IsViewable;
    }

    // Needs a current desktop in the catalog, which is why the tests refresh it first.
    QString currentKey() const { return state->catalog().currentDesktop()->key; }

    // The user time the window manager reads: on the window Qt names for it, if any.
    std::optional<unsigned long> userTimeOf(QWidget *window) const
    {
        Window holder = Window(window->winId());
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        // Xlib hands back 32-bit property items as unsigned longs, so the data can be read as a
        // Window. Without the property, holder stays the window itself and the time is read there.
        if (XGetWindowProperty(desktop.display(), holder, XInternAtom(desktop.display(), "_NET_WM_USER_TIME_WINDOW", False),
                               0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data)
                == Success
            && format == 32 && count == 1)
            holder = *reinterpret_cast<Window *>(data);
        if (data)
            XFree(data);
        return x11::desktoprequests::windowCardinal(desktop.display(), holder, "_NET_WM_USER_TIME");
    }
};

} // namespace

TEST_F(NotesLiveTest, ANoteAndItsNubStayOnTheirDesktop)
{
    state->catalog().refresh();
    const QString key = currentKey();
    controller->toggleVisibility();
    NotePanel *panel = controller->panelForKey(key);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(test::waitUntil([&] { return desktopOf(panel) == 1u && isViewable(panel); }));
    // Where the window manager put it is what the record keeps.
    const QRect visible = QGuiApplication::primaryScreen()->availableGeometry();
    // The note is 320 by 240, 40 pixels from the right edge and centred in height: in an area of
    // 1280 by 700 at (0, 0) it starts at (920, 230) and ends at x 1240.
    const QRect expected(visible.x() + visible.width() - 360, visible.y() + (visible.height() - 240) / 2, 320, 240);
    EXPECT_TRUE(test::waitUntil([&] { return panel->geometry() == expected; }))
        << panel->geometry().x() << "," << panel->geometry().y();
    const auto frame = state->notes().loadMeta(key).frame;
    ASSERT_TRUE(frame);
    EXPECT_EQ(QRect(int(frame->x), int(frame->y), int(frame->width), int(frame->height)), expected);

    test::run({"wmctrl", "-s", "2"});
    ASSERT_TRUE(desktop.waitForCardinal("_NET_CURRENT_DESKTOP", 2));
    state->catalog().refresh();
    EXPECT_TRUE(test::waitUntil([&] { return !isViewable(panel); }));
    // Hidden with its desktop, not moved: the property still names desktop 1.
    EXPECT_EQ(desktopOf(panel), 1u);

    test::run({"wmctrl", "-s", "1"});
    ASSERT_TRUE(desktop.waitForCardinal("_NET_CURRENT_DESKTOP", 1));
    state->catalog().refresh();
    EXPECT_TRUE(test::waitUntil([&] { return isViewable(panel); }));

    // Docking swaps the two windows: the nub must appear on the note's desktop and the panel must
    // go, and the record must say so.
    controller->toggleDock();
    NubPanel *nub = controller->nubForKey(key);
    ASSERT_NE(nub, nullptr);
    EXPECT_TRUE(test::waitUntil([&] { return desktopOf(nub) == 1u && isViewable(nub) && !isViewable(panel); }));
    EXPECT_TRUE(state->notes().loadMeta(key).isDocked);
}

// KWin follows a window mapped on another desktop unless its user time is 0, and a
// window mapped first on the desktop shown would flash there: a note is mapped
// straight onto its own desktop, and the user stays where they are.
TEST_F(NotesLiveTest, ANoteForAnotherDesktopAppearsOnlyThere)
{
    state->catalog().refresh();
    // The key is taken while desktop 1 is current. The catalog is not refreshed after the switch,
    // so the note is still made for that desktop.
    const QString key = currentKey();
    // The user moves on before Vorlune hears of it.
    test::run({"wmctrl", "-s", "2"});
    ASSERT_TRUE(desktop.waitForCardinal("_NET_CURRENT_DESKTOP", 2));

    controller->toggleVisibility();
    NotePanel *panel = controller->panelForKey(key);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(test::waitUntil([&] { return desktopOf(panel) == 1u; }));
    EXPECT_EQ(userTimeOf(panel), 0ul);
    // This wait cannot succeed: it gives the window manager half a second in which a wrongly shown
    // note or a change of desktop would come to light.
    test::waitUntil([] { return false; }, 500);
    EXPECT_FALSE(isViewable(panel));
    EXPECT_EQ(desktop.rootCardinal("_NET_CURRENT_DESKTOP"), 2u);
}

