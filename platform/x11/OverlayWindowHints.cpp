/*
 * Writes the window manager hints straight onto the window as properties, then flushes so they
 * leave at once. The call has to come before mapping, because a window manager reads these
 * properties when the window is mapped and expects client messages for later state changes.
 */
#include "platform/x11/OverlayWindowHints.h"

#include "platform/x11/Xcb.h"

#include <QGuiApplication>

namespace vorlune::x11 {

void prepareOverlayWindow(quint32 window)
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection || !window)
        return;
    // The indexes below rely on this order: 0 names the state property, 1 to 4 are its values.
    const QList<xcb_atom_t> atoms = xcb::internAtoms(
        connection, {"_NET_WM_STATE", "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR",
                     "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE_STICKY", "_NET_WM_USER_TIME", "_NET_WM_DESKTOP"});
    const quint32 states[] = {atoms[1], atoms[2], atoms[3], atoms[4]};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atoms[0], XCB_ATOM_ATOM, 32, 4, states);
    const quint32 never = 0;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atoms[5], XCB_ATOM_CARDINAL, 32, 1, &never);
    // On every desktop, so a strip left open across a switch is still where it shows.
    const quint32 everyDesktop = 0xFFFFFFFFu;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atoms[6], XCB_ATOM_CARDINAL, 32, 1, &everyDesktop);
    xcb_flush(connection);
}

} // namespace vorlune::x11
