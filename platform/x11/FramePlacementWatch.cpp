/*
 * Sits in Qt's native event stream and keeps two maps in step: each client with its frame and the
 * place and size last told, and each frame back to its client. A reparent notice makes or drops an
 * entry, a configure notice on the client records what the toolkit heard, and one on the frame
 * leads to a comparison with the place the server gives. A mismatch is answered with a sent
 * ConfigureNotify, which returns through this same filter and records the new place, so the
 * exchange settles by itself.
 */
#include "platform/x11/FramePlacementWatch.h"

#include <QGuiApplication>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace vorlune::x11 {

FramePlacementWatch::FramePlacementWatch()
{
    // Without an application or an X connection the filter is not installed, so the other methods
    // do not run with a null m_connection.
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    m_connection = x11->connection();
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    qGuiApp->installNativeEventFilter(this);
}

FramePlacementWatch::~FramePlacementWatch()
{
    // m_connection is set only when the filter was installed; qGuiApp is null if the application
    // was destroyed first.
    if (m_connection && qGuiApp)
        qGuiApp->removeNativeEventFilter(this);
}

bool FramePlacementWatch::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit marks an event made with SendEvent and the low seven bits hold its type: 0x96 is
    // a sent ConfigureNotify (0x16, or 22).
    const bool synthetic = event->response_type & 0x80;
    switch (event->response_type & 0x7f) {
    case XCB_REPARENT_NOTIFY: {
        const auto *reparent = reinterpret_cast<const xcb_reparent_notify_event_t *>(event);
        // Reported on the window itself: one of the toolkit's, framed or given back.
        if (reparent->event == reparent->window)
            follow(reparent->window, reparent->parent);
        break;
    }
    case XCB_CONFIGURE_NOTIFY:
        configured(*reinterpret_cast<const xcb_configure_notify_event_t *>(event), synthetic);
        break;
    case XCB_DESTROY_NOTIFY: {
        const auto *destroyed = reinterpret_cast<const xcb_destroy_notify_event_t *>(event);
        if (const auto client = m_clients.find(destroyed->window); client != m_clients.end()) {
            // Both maps drop the pair together, and the frame is read before erase() invalidates
            // the iterator.
            m_frames.remove(client->frame);
            m_clients.erase(client);
        }
        break;
    }
    default:
        break;
    }
    return false;
}

void FramePlacementWatch::follow(xcb_window_t client, xcb_window_t parent)
{
    // Any new parent makes the old frame stale, so the old pair goes first, even when the window
    // returns to the root or the search below fails.
    if (const auto known = m_clients.find(client); known != m_clients.end()) {
        m_frames.remove(known->frame);
        m_clients.erase(known);
    }
    if (parent == m_root || !isOwnWindow(client))
        return;
    // The frame is the window manager's window that holds the client's parent: the
    // one a move changes.
    xcb_window_t frame = parent;
    // Climbs until the parent is the root: for root > F > P > client, P answers F, F answers the
    // root, and F is kept. Each step waits for the server, so the depth is bounded.
    for (int depth = 0; depth < 8; ++depth) {
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, frame), nullptr);
        if (!tree)
            return;
        const xcb_window_t above = tree->parent;
        std::free(tree);
        if (above == m_root || above == XCB_NONE)
            break;
        frame = above;
    }
    const quint32 mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_connection, frame, XCB_CW_EVENT_MASK, &mask);
    // With no place or size yet, check() stays quiet until the client's first configure notice has
    // supplied them.
    m_clients.insert(client, Placement{frame, std::nullopt, {}});
    m_frames.insert(frame, client);
}

void FramePlacementWatch::configured(const xcb_configure_notify_event_t &event, bool synthetic)
{
    // Requiring event.event to equal event.window leaves out copies reported through a parent.
    if (const auto frame = m_frames.constFind(event.window); frame != m_frames.constEnd() && event.event == event.window) {
        check(*frame);
        return;
    }
    const auto client = m_clients.find(event.window);
    if (client == m_clients.end() || event.event != event.window)
        return;
    client->size = QSize(event.width, event.height);
    // The toolkit takes the place a synthetic notice gives and asks for the place
    // itself on a real one.
    if (!synthetic) {
        // A real notice counts x and y from the parent, so a framed window may say (4, 24)
        // wherever its frame stands; the root position has to be asked for. A failed query leaves
        // told empty, which silences check().
        client->told = realPlace(event.window);
        return;
    }
    client->told = QPoint(event.x, event.y);
    check(event.window);
}

bool FramePlacementWatch::isOwnWindow(xcb_window_t window)
{
    // Other parts of Vorlune watch other programs' windows on the same connection:
    // only the toolkit's own windows are told anything.
    const QWindowList windows = QGuiApplication::allWindows();
    // handle() is tested first because winId() would create a native window for a QWindow that has
    // none.
    return std::any_of(windows.cbegin(), windows.cend(), [window](const QWindow *own) {
        return own->handle() && own->winId() == window;
    });
}

std::optional<QPoint> FramePlacementWatch::realPlace(xcb_window_t client) const
{
    xcb_translate_coordinates_reply_t *place = xcb_translate_coordinates_reply(
        m_connection, xcb_translate_coordinates(m_connection, client, m_root, 0, 0), nullptr);
    if (!place)
        return std::nullopt;
    const QPoint real(place->dst_x, place->dst_y);
    std::free(place);
    return real;
}

void FramePlacementWatch::check(xcb_window_t client)
{
    const auto placement = m_clients.constFind(client);
    if (placement == m_clients.constEnd() || !placement->told || placement->size.isEmpty())
        return;
    const std::optional<QPoint> real = realPlace(client);
    // Equal places end the exchange: the notice sent below comes back, sets told to the real
    // place, and the next check() stops here.
    if (!real || *real == *placement->told)
        return;
    xcb_configure_notify_event_t notice;
    std::memset(&notice, 0, sizeof notice);
    notice.response_type = XCB_CONFIGURE_NOTIFY;
    notice.event = client;
    notice.window = client;
    notice.above_sibling = XCB_NONE;
    notice.x = qint16(real->x());
    notice.y = qint16(real->y());
    notice.width = quint16(placement->size.width());
    notice.height = quint16(placement->size.height());
    // The server sets the sent bit on delivery, so the toolkit takes x and y as root coordinates;
    // told changes only when the notice arrives, not here.
    xcb_send_event(m_connection, false, client, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char *>(&notice));
    xcb_flush(m_connection);
}

} // namespace vorlune::x11
