/*
 * Puts this application's own windows on every desktop and above others, over the toolkit's XCB
 * connection. Before mapping, the wishes are written as properties on the window; afterwards they
 * are mostly sent to the root as client messages with a pager's source indication. Two of the
 * calls first look at the real window tree, which costs blocking round trips, and send nothing
 * when the window does not show. The public functions do nothing without an X11 connection or with
 * a window of 0.
 */
#include "platform/x11/EveryDesktopWindow.h"

#include "platform/x11/X11WindowHints.h"

#include <QGuiApplication>
#include <QList>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <xcb/xcb.h>

namespace vorlune::x11 {

namespace {

xcb_atom_t intern(xcb_connection_t *connection, const char *name)
{
    // The 0 creates the atom if the server lacks it, so NONE comes back only when the request
    // fails. Each call waits for a reply.
    const auto cookie = xcb_intern_atom(connection, 0, quint16(qstrlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

// None outside an X11 session.
xcb_connection_t *ownConnection()
{
    // Sharing the toolkit's connection keeps the order: properties written here reach the server
    // before a map request the toolkit sends later.
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootOf(xcb_connection_t *connection)
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

// Asks the window manager for `type` on `window` as a pager does, which it takes
// without question.
void askAsPager(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t type, std::array<quint32, 4> values)
{
    // Zeroed because only four of the five data words are filled. The event is exactly the 32
    // bytes xcb_send_event reads.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    std::copy(values.begin(), values.end(), message.data.data32);
    xcb_send_event(connection, 0, rootOf(connection),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
}

// The root's child that holds `window`: its frame, or itself where it has none;
// none when it is gone or not shown.
std::optional<xcb_window_t> shownTopLevel(xcb_connection_t *connection, xcb_window_t window)
{
    const xcb_window_t root = rootOf(connection);
    // Climbs until the parent is the root. For a client inside a frame, the first pass moves to
    // the frame and the second finds the root above it, so the frame is returned. A parent of NONE
    // means the window is itself a root. The depth limit ends the climb after nine queries.
    for (int depth = 0;; ++depth) {
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
        if (!tree)
            return std::nullopt;
        const xcb_window_t parent = tree->parent;
        std::free(tree);
        if (parent == root || parent == XCB_NONE)
            break;
        if (depth == 8)
            return std::nullopt;
        window = parent;
    }
    // The window can vanish between the queries; a null reply then counts as not shown.
    xcb_get_window_attributes_reply_t *attributes =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
    const bool shown = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    return shown ? std::optional(window) : std::nullopt;
}

// Whether `window` and `other` both show, `window` under `other`.
bool showsUnder(xcb_connection_t *connection, xcb_window_t window, xcb_window_t other)
{
    const auto lower = shownTopLevel(connection, window);
    const auto upper = shownTopLevel(connection, other);
    // With a shared top-level window, neither can be stacked under the other at the root.
    if (!lower || !upper || *lower == *upper)
        return false;
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, rootOf(connection)), nullptr);
    if (!tree)
        return false;
    // Bottom first.
    const xcb_window_t *children = xcb_query_tree_children(tree);
    const xcb_window_t *end = children + xcb_query_tree_children_length(tree);
    const xcb_window_t *upperAt = std::find(children, end, *upper);
    // The search for the lower window stops short of the upper one, and returning upperAt means it
    // was not found. With children {A, lower, upper} it is found at index 1, giving true; with
    // {upper, lower} the range is empty, giving false. upperAt is end if the upper window went
    // away after it was looked up.
    const bool under = upperAt != end && std::find(children, upperAt, *lower) != upperAt;
    std::free(tree);
    return under;
}

} // namespace

void prepareForEveryDesktop(quint32 window)
{
    xcb_connection_t *connection = ownConnection();
    if (!connection || !window)
        return;
    // Written as a property, not sent as a request, because the window is not mapped yet and the
    // window manager reads it when it takes the window on.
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

void setKeptAbove(quint32 window, bool above)
{
    xcb_connection_t *connection = ownConnection();
    if (!connection || !window)
        return;
    const quint32 pager = 2;
    // The first value is the action, 1 to add and 0 to remove; the third is an unused second
    // state, and the source comes last.
    askAsPager(connection, window, intern(connection, "_NET_WM_STATE"),
               {above ? 1u : 0u, intern(connection, "_NET_WM_STATE_ABOVE"), 0, pager});
    xcb_flush(connection);
}

void keepAbove(quint32 window, std::optional<quint32> owner)
{
    xcb_connection_t *connection = ownConnection();
    if (!connection || !window)
        return;
    if (owner) {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW,
                            32, 1, &*owner);
    } else {
        // The owner link goes first, so that the window is no longer a transient by the time the
        // window manager handles the requests that follow.
        xcb_delete_property(connection, window, XCB_ATOM_WM_TRANSIENT_FOR);
        // icewm moves a transient window to its owner's desktop and leaves it there, and
        // drops its place above the others: ask for every desktop and that place again.
        askAsPager(connection, window, intern(connection, "_NET_WM_DESKTOP"), {0xFFFFFFFFu, 2, 0, 0});
        setKeptAbove(window, true);
    }
    xcb_flush(connection);
}

bool raiseAboveAgain(quint32 window, quint32 other)
{
    xcb_connection_t *connection = ownConnection();
    // The stacking check comes last because it alone needs round trips to the server.
    if (!connection || !window || !other || !showsUnder(connection, window, other))
        return false;
    const xcb_atom_t state = intern(connection, "_NET_WM_STATE");
    const xcb_atom_t above = intern(connection, "_NET_WM_STATE_ABOVE");
    const quint32 remove = 0, add = 1, pager = 2;
    // Removed and then added, since adding a state the window already has may change nothing.
    askAsPager(connection, window, state, {remove, above, 0, pager});
    askAsPager(connection, window, state, {add, above, 0, pager});
    // No sibling: on top of the window's layer.
    askAsPager(connection, window, intern(connection, "_NET_RESTACK_WINDOW"), {pager, XCB_NONE, XCB_STACK_MODE_ABOVE, 0});
    xcb_flush(connection);
    // True means that the requests were sent, not that the window is now on top; that takes
    // another look at the stacking later.
    return true;
}

void activateAsPager(quint32 window)
{
    xcb_connection_t *connection = ownConnection();
    if (!connection || !window || !shownTopLevel(connection, window))
        return;
    const quint32 pager = 2;
    // Here, as in the restack message, the source comes first, unlike in the state messages.
    askAsPager(connection, window, intern(connection, "_NET_ACTIVE_WINDOW"), {pager, XCB_TIME_CURRENT_TIME, XCB_NONE, 0});
    xcb_flush(connection);
}

} // namespace vorlune::x11
