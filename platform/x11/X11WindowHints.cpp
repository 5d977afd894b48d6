/*
 * Writes properties on the program's own windows before they are mapped, and asks the window
 * manager or the X server about them once they are shown. Everything goes over the connection that
 * Qt itself uses, so these requests keep their order with the toolkit's own. Where Qt does not run
 * on X11 there is no such connection, and each public function returns early with a harmless
 * answer. The changes are flushed at the end of a call without waiting for the window manager.
 */
#include "platform/x11/X11WindowHints.h"

#include "platform/x11/Xcb.h"

#include <QGuiApplication>
#include <QList>
#include <X11/Xlib.h>
#include <cstdlib>
#include <xcb/xcb.h>

namespace vorlune::x11 {

namespace {

// Null when there is no application object yet or the platform is not X11. The connection belongs
// to Qt: it must not be closed here.
xcb_connection_t *applicationConnection()
{
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Replaces the whole property, so a caller that wants to keep old values has to read them first
// and pass them along. Format 32 matches the 32-bit items of the list.
void setCardinals(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                  const QList<quint32> &values)
{
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, type, 32, quint32(values.size()),
                        values.constData());
}

// Makes the window the leader of its own window group (WM_HINTS), keeping the other
// hints the toolkit wrote: it reads them back when it maps the window.
void leadOwnGroup(xcb_connection_t *connection, xcb_window_t window)
{
    constexpr quint32 windowGroupHint = 1u << 6;
    constexpr qsizetype fields = 9; // flags, input, state, icon pixmap, window, x, y, mask, group
    QList<quint32> hints = xcb::cardinals(xcb::reply(connection, xcb::request(connection, window, XCB_ATOM_WM_HINTS,
                                                                              XCB_ATOM_WM_HINTS, fields)),
                                          XCB_ATOM_WM_HINTS)
                               .value_or(QList<quint32>());
    // The property may be missing or shorter than nine fields; the padding with zeros makes both
    // indexes below valid. Only one flag is added: flags of 3 become 67 (3 | 64), so the input and
    // state hints stay in force.
    hints.resize(fields, 0);
    hints[0] |= windowGroupHint;
    hints[8] = window;
    setCardinals(connection, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, hints);
}

} // namespace

// Reads the present states, merges the wanted ones in and writes the list back, then writes
// desktop, Motif hints and window type only where a hint asks for them. It has to run before the
// window is mapped, since a window manager reads these properties when it takes the window on.
void prepareToMap(quint32 window, const WindowHints &hints)
{
    xcb_connection_t *connection = applicationConnection();
    if (!connection || window == 0)
        return;
    // The numeric indexes below follow the order of this list, so a new name belongs at its end.
    const auto atoms = xcb::internAtoms(connection, {"_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN",
                                                     "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER",
                                                     "_NET_WM_DESKTOP", "_NET_WM_WINDOW_TYPE",
                                                     "_NET_WM_WINDOW_TYPE_UTILITY", "_NET_WM_STATE_ABOVE",
                                                     "_MOTIF_WM_HINTS", "_NET_WM_STATE_STICKY",
                                                     "_NET_WM_WINDOW_TYPE_TOOLBAR", "_NET_WM_STATE_FOCUSED",
                                                     "_NET_WM_STATE_HIDDEN"});
    const xcb_atom_t state = atoms[0];
    // Sent before the attributes are waited for, so both answers come back in one round trip.
    const auto stateCookie = xcb::request(connection, window, state, XCB_ATOM_ATOM);
    xcb_get_window_attributes_reply_t *attributes =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
    const bool mapped = attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED;
    std::free(attributes);
    // Keep what is there: the toolkit adds its own states (above others) when it maps.
    QList<quint32> states =
        xcb::cardinals(xcb::reply(connection, stateCookie), XCB_ATOM_ATOM).value_or(QList<quint32>());
    if (!mapped) {
        states.removeAll(atoms[11]);
        states.removeAll(atoms[12]);
    }
    // Skips a state already listed, so that repeated showings do not make the property grow.
    const auto add = [&](xcb_atom_t atom) {
        if (!states.contains(atom))
            states.append(atom);
    };
    if (hints.fullScreen)
        add(atoms[1]);
    if (hints.prompt)
        add(atoms[7]);
    if (hints.prompt || hints.everyDesktop)
        add(atoms[9]);
    if (hints.skipTaskbar || hints.standalone || hints.prompt) {
        add(atoms[2]);
        add(atoms[3]);
    }
    setCardinals(connection, window, state, XCB_ATOM_ATOM, states);
    constexpr quint32 allDesktops = 0xFFFFFFFFu;
    // A given desktop wins over the value for all desktops: desktop 2 together with everyDesktop
    // writes 2, and a prompt without a desktop writes 0xFFFFFFFF.
    if (hints.desktop || hints.prompt || hints.everyDesktop)
        setCardinals(connection, window, atoms[4], XCB_ATOM_CARDINAL, {hints.desktop.value_or(allDesktops)});
    if (hints.prompt || hints.moveAndCloseOnly) {
        // Flags (functions, decorations), functions (move, close), decorations
        // (border, title), input mode, status.
        constexpr quint32 functionsAndDecorations = 1u | 2u;
        constexpr quint32 moveAndClose = 4u | 32u;
        constexpr quint32 borderAndTitle = 2u | 8u;
        // The values written are 3, 36, 10, 0, 0. The property's type is the same atom as its
        // name.
        setCardinals(connection, window, atoms[8], atoms[8], {functionsAndDecorations, moveAndClose, borderAndTitle, 0, 0});
    }
    if (hints.moveAndCloseOnly)
        setCardinals(connection, window, atoms[5], XCB_ATOM_ATOM, {atoms[10]});
    // Written after the toolbar type and in replace mode, so the utility type stays if both hints
    // are set.
    if (hints.standalone) {
        setCardinals(connection, window, atoms[5], XCB_ATOM_ATOM, {atoms[6]});
        leadOwnGroup(connection, window);
    }
    xcb_flush(connection);
}

// Compares the window's desktop with the one shown and sends a request only when they differ. If
// either property is missing nothing is sent, as there is nothing to compare.
void moveToCurrentDesktop(quint32 window)
{
    xcb_connection_t *connection = applicationConnection();
    if (!connection || window == 0)
        return;
    const auto atoms = xcb::internAtoms(connection, {"_NET_CURRENT_DESKTOP", "_NET_WM_DESKTOP"});
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const auto current =
        xcb::cardinal(xcb::reply(connection, xcb::request(connection, root, atoms[0], XCB_ATOM_CARDINAL, 1)),
                      XCB_ATOM_CARDINAL);
    const auto desktop =
        xcb::cardinal(xcb::reply(connection, xcb::request(connection, window, atoms[1], XCB_ATOM_CARDINAL, 1)),
                      XCB_ATOM_CARDINAL);
    constexpr quint32 allDesktops = 0xFFFFFFFFu;
    if (!current || !desktop || *desktop == *current || *desktop == allDesktops)
        return;
    // A mapped window's desktop is the window manager's to change, so this is a message to the
    // root window with the redirect mask, which delivers it there, and not a write of the
    // property.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atoms[1];
    message.data.data32[0] = *current;
    message.data.data32[1] = 2; // a pager's request: honoured without focus checks
    xcb_send_event(connection, false, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(connection);
}

// The three questions are sent together before the first answer is read, which makes one round
// trip. A window that no longer exists has no attributes and so counts as out of sight.
bool isOutOfSight(quint32 window)
{
    xcb_connection_t *connection = applicationConnection();
    if (!connection || window == 0)
        return false;
    const auto atoms = xcb::internAtoms(connection, {"_NET_CURRENT_DESKTOP", "_NET_WM_DESKTOP"});
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const auto currentCookie = xcb::request(connection, root, atoms[0], XCB_ATOM_CARDINAL, 1);
    const auto desktopCookie = xcb::request(connection, window, atoms[1], XCB_ATOM_CARDINAL, 1);
    const auto attributesCookie = xcb_get_window_attributes(connection, window);
    const auto current = xcb::cardinal(xcb::reply(connection, currentCookie), XCB_ATOM_CARDINAL);
    const auto desktop = xcb::cardinal(xcb::reply(connection, desktopCookie), XCB_ATOM_CARDINAL);
    xcb_get_window_attributes_reply_t *attributes = xcb_get_window_attributes_reply(connection, attributesCookie, nullptr);
    const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    constexpr quint32 allDesktops = 0xFFFFFFFFu;
    // Without both desktop numbers the map state decides alone. A window on all desktops is judged
    // by its map state too.
    return !viewable || (current && desktop && *desktop != allDesktops && *desktop != *current);
}

// Asks who owns the compositing selection of the default screen: on screen 0 that is
// _NET_WM_CM_S0. The owner is asked for at each call, as a compositor can start or stop at any
// time. The cached atom is shared by all calls without a lock, so they must come from one thread.
bool isCompositing()
{
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return true;
    // The selection's name stays with the connection: asked for once, not at every showing.
    static xcb_connection_t *askedOn = nullptr;
    static xcb_atom_t selection = XCB_ATOM_NONE;
    // Atoms belong to one X server, so another connection asks again. So does an earlier attempt
    // that gave no atom.
    if (askedOn != connection || selection == XCB_ATOM_NONE) {
        const QByteArray name = QByteArrayLiteral("_NET_WM_CM_S")
            + QByteArray::number(x11->display() ? DefaultScreen(x11->display()) : 0);
        selection = xcb::internAtoms(connection, {name}).value(0);
        askedOn = connection;
    }
    xcb_get_selection_owner_reply_t *reply =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    const bool owned = reply && reply->owner != XCB_NONE;
    std::free(reply);
    return owned;
}

} // namespace vorlune::x11
