#include "platform/x11/EveryDesktopWindow.h"

#include "platform/x11/X11WindowHints.h"

#include <QByteArray>
#include <QGuiApplication>
#include <cstdlib>
#include <QList>
#include <xcb/xcb.h>

namespace vorlune::x11 {

namespace {

xcb_atom_t intern(xcb_connection_t *connection, const char *name)
{
    const auto cookie = xcb_intern_atom(connection, 0, quint16(qstrlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

} // namespace

void prepareForEveryDesktop(quint32 window)
{
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection || !window)
        return;
    const quint32 allDesktops = 0xFFFFFFFFu;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, intern(connection, "_NET_WM_DESKTOP"),
                        XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
    // Appended: the toolkit merges its own states into what it finds before mapping.
    const QList<xcb_atom_t> states{intern(connection, "_NET_WM_STATE_STICKY"),
                                   intern(connection, "_NET_WM_STATE_ABOVE"),
                                   intern(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
                                   intern(connection, "_NET_WM_STATE_SKIP_PAGER")};
    const xcb_atom_t state = intern(connection, "_NET_WM_STATE");
    xcb_delete_property(connection, window, state);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32, quint32(states.size()),
                        states.constData());
    const quint32 never = 0;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, intern(connection, "_NET_WM_USER_TIME"),
                        XCB_ATOM_CARDINAL, 32, 1, &never);
    // KWin puts a transient window on the desktop shown, whatever desktop it asks for.
    WindowHints hints;
    hints.standalone = true;
    prepareToMap(window, hints);
}

void keepAbove(quint32 window, std::optional<quint32> owner)
{
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection || !window)
        return;
    if (owner)
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW,
                            32, 1, &*owner);
    else
        xcb_delete_property(connection, window, XCB_ATOM_WM_TRANSIENT_FOR);
    if (!owner) {
        // icewm moves a transient window to its owner's desktop and leaves it there:
        // ask for every desktop again.
        const QByteArray name = QByteArrayLiteral("_NET_WM_DESKTOP");
        xcb_intern_atom_reply_t *atom =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, quint16(name.size()), name.constData()), nullptr);
        if (atom) {
            const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
            xcb_client_message_event_t message{};
            message.response_type = XCB_CLIENT_MESSAGE;
            message.format = 32;
            message.window = window;
            message.type = atom->atom;
            message.data.data32[0] = 0xFFFFFFFFu;
            message.data.data32[1] = 2; // a pager's request, taken without question
            xcb_send_event(connection, 0, root,
                           XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                           reinterpret_cast<const char *>(&message));
            std::free(atom);
        }
    }
    xcb_flush(connection);
}

} // namespace vorlune::x11
