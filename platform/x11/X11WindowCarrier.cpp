/*
 * Finds the window under a point, moves a window to another desktop and brings one forward, all
 * through the window server passed in at construction. The lookups take a new window list at each
 * call, so a window closed in between is simply not found. Moving and activating are requests, and
 * neither waits for the window manager to act on them.
 */
#include "platform/x11/X11WindowCarrier.h"

#include "platform/x11/X11WindowServer.h"
#include "platform/x11/Xcb.h"

#include <QCoreApplication>

namespace vorlune::x11 {

std::optional<CarriedWindow> X11WindowCarrier::windowAt(QPoint point)
{
    const auto windows = m_server.windowList(WindowListOption::onScreenOnly);
    if (!windows)
        return std::nullopt;
    const qint64 ownPid = QCoreApplication::applicationPid();
    // The list runs front to back, so the first window containing the point is the topmost one
    // there. Layer 0 leaves out docks, desktop windows and floating types.
    for (const WindowInfo &info : *windows) {
        if (info.layer != 0 || info.ownerPid == ownPid || !info.bounds || info.number == 0)
            continue;
        if (info.bounds->contains(QPointF(point)))
            return CarriedWindow{info.number, info.bounds->topLeft().toPoint()};
    }
    return std::nullopt;
}

std::optional<QPoint> X11WindowCarrier::windowOrigin(quint32 window)
{
    const auto windows = m_server.windowList(WindowListOption::onScreenOnly);
    if (!windows)
        return std::nullopt;
    for (const WindowInfo &info : *windows) {
        if (info.number == window && info.bounds)
            return info.bounds->topLeft().toPoint();
    }
    return std::nullopt;
}

bool X11WindowCarrier::moveToDesktop(quint32 window, int index)
{
    return m_server.moveWindowToDesktop(window, index);
}

void X11WindowCarrier::activate(quint32 window)
{
    xcb_connection_t *connection = m_server.connection();
    if (!connection)
        return;
    const xcb_atom_t active = xcb::internAtoms(connection, {"_NET_ACTIVE_WINDOW"}).value(0);
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = active;
    // The third field stays 0, which names no active window of the requester.
    message.data.data32[0] = 2; // from a pager: the user asked for it
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection, 0, m_server.rootWindow(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(connection);
}

} // namespace vorlune::x11
