#include "platform/x11/CompositeWindowPictures.h"

#include "core/common/MapLookup.h"
#include "core/common/MemoryRelease.h"
#include "core/spaces/WindowChangeWatch.h"
#include "core/spaces/WindowCountWatch.h"
#include "core/spaces/WindowIconWalk.h"
#include "core/spaces/WindowPictureTracker.h"
#include "platform/x11/Xcb.h"

#include <QSet>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <utility>
#include <xcb/composite.h>
#include <xcb/xcb.h>

namespace vorlune::x11 {

namespace {

constexpr int largestSide = 8192;
// What is asked of every other program's window: its comings and goings, places
// and sizes (the window manager tells of moves too), and its properties.
constexpr quint32 followedMask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;

// Qt's list comparison hands memcmp the null data of an empty list, which the
// sanitizers refuse.
bool sameWindows(const QList<quint32> &one, const QList<quint32> &other)
{
    return std::equal(one.cbegin(), one.cend(), other.cbegin(), other.cend());
}

// One size of a window's icon, its ARGB pixels row after row.
WindowPicture iconFrom(const QList<quint32> &pixels, int width, int height)
{
    if (width <= 0 || height <= 0 || pixels.size() != qsizetype(width) * height)
        return {};
    QImage icon(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        std::memcpy(icon.scanLine(y), pixels.constData() + qsizetype(y) * width, size_t(width) * 4);
    icon = icon.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QByteArray bytes(qsizetype(width) * height * 4, Qt::Uninitialized);
    for (int y = 0; y < height; ++y)
        std::memcpy(bytes.data() + qsizetype(y) * width * 4, icon.constScanLine(y), size_t(width) * 4);
    return WindowPicture{icon.size(), std::move(bytes)};
}

} // namespace

// Lives on the capture thread: the connection, the held pixmaps and the tracker.
class CompositeWindowPictures::Worker : public WindowPictureGrabber {
public:
    Worker(CompositeWindowPictures &owner, xcb_connection_t *connection)
        : m_owner(owner), m_connection(connection), m_tracker(*this, owner.m_cache)
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        const auto atoms = xcb::internAtoms(
            connection, {"_NET_CLIENT_LIST", "_NET_CURRENT_DESKTOP", "_NET_WM_ICON", "_NET_WM_PID",
                         "_NET_CLIENT_LIST_STACKING", "_NET_WM_DESKTOP", "_NET_WM_NAME", "_NET_FRAME_EXTENTS",
                         "WM_STATE"});
        m_clientList = atoms.value(0);
        m_currentDesktop = atoms.value(1);
        m_wmIcon = atoms.value(2);
        m_wmPid = atoms.value(3);
        m_stackingList = atoms.value(4);
        // A window's properties that change what the Board shows of it. A window
        // minimised or shown again changes its WM_STATE, and is unmapped or mapped,
        // as are the windows of the desktops switched from and to: that changes
        // only their pictures.
        m_shownProperties = {atoms.value(5), atoms.value(6), atoms.value(7), m_wmPid,
                             m_wmIcon,       XCB_ATOM_WM_NAME, XCB_ATOM_WM_CLASS};
        m_wmState = atoms.value(8);
    }

    ~Worker() override { xcb_disconnect(m_connection); }

    void run(int wakeFd)
    {
        const quint32 rootMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &rootMask);
        // Applications' names and icons are read whether pictures are on or not.
        readClients();
        m_stacking = stacking();
        xcb_flush(m_connection);
        pollfd fds[2] = {{xcb_get_file_descriptor(m_connection), POLLIN, 0}, {wakeFd, POLLIN, 0}};
        // After the events of a change are read, those of the next wait a while.
        std::chrono::steady_clock::time_point readAgain;
        bool read = false;
        while (true) {
            while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
                handle(event);
                std::free(event);
                read = true;
            }
            holdShown();
            if (xcb_connection_has_error(m_connection))
                return;
            QList<std::function<void()>> requests;
            bool active = false;
            quint64 settle = 0;
            {
                std::lock_guard guard(m_owner.m_lock);
                if (m_owner.m_stopping)
                    return;
                requests.swap(m_owner.m_requests);
                active = m_owner.m_active;
                if (m_owner.m_settleAsked > m_owner.m_settled)
                    settle = m_owner.m_settleAsked;
            }
            if (settle)
                takeInSent(settle);
            if (active != m_active) {
                m_active = active;
                if (active) {
                    readClients();
                } else {
                    // Turned off: no window stays redirected, no picture is kept.
                    m_tracker.clientsChanged({}, {});
                }
            }
            if (m_active && !requests.isEmpty())
                m_tracker.captureShown();
            if (!requests.isEmpty()) {
                for (const auto &done : std::as_const(requests)) {
                    if (done)
                        done();
                }
            }
            xcb_flush(m_connection);
            if (xcb_generic_event_t *event = xcb_poll_for_queued_event(m_connection)) {
                handle(event);
                std::free(event);
                read = true;
                continue;
            }
            tell();
            const auto now = std::chrono::steady_clock::now();
            if (std::exchange(read, false))
                readAgain = now + eventsWait;
            // Until then only a request wakes the thread: the Board's model has
            // the events taken in when it reads, and a desktop the user only
            // passes through while switching on is pictured when next shown.
            const bool holding = now < readAgain;
            int wait = untilTold();
            if (holding) {
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(readAgain - now).count();
                wait = wait < 0 ? int(left) : std::min(wait, int(left));
            }
            fds[0].revents = fds[1].revents = 0;
            if (::poll(holding ? fds + 1 : fds, holding ? 1 : 2, wait) < 0 && errno != EINTR)
                return;
            if (fds[1].revents & POLLIN) {
                quint64 count = 0;
                [[maybe_unused]] const auto ignored = ::read(wakeFd, &count, sizeof count);
            }
        }
    }

    // ---- WindowPictureGrabber ----
    bool follow(quint32 window) override
    {
        xcb_change_window_attributes(m_connection, window, XCB_CW_EVENT_MASK, &followedMask);
        xcb_generic_error_t *error = xcb_request_check(
            m_connection, xcb_composite_redirect_window_checked(m_connection, window, XCB_COMPOSITE_REDIRECT_AUTOMATIC));
        if (error) {
            // Another program holds the windows' contents for itself: say so once.
            if (error->error_code == XCB_ACCESS) {
                std::lock_guard guard(m_owner.m_lock);
                m_owner.m_problem = WindowPictureSource::refusedText;
            }
            std::free(error);
            return false;
        }
        return true;
    }

    void unfollow(quint32 window) override
    {
        xcb_composite_unredirect_window(m_connection, window, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
        m_sizes.remove(window);
    }

    bool hold(quint32 window) override { return holdAll({window}).contains(window); }

    QSet<quint32> holdAll(const QList<quint32> &windows) override
    {
        // One round trip for all: each pixmap's size is asked with it.
        struct Asked {
            quint32 window;
            xcb_pixmap_t pixmap;
            xcb_void_cookie_t named;
            xcb_get_geometry_cookie_t geometry;
        };
        QList<Asked> asked;
        asked.reserve(windows.size());
        for (const quint32 window : windows) {
            const xcb_pixmap_t pixmap = xcb_generate_id(m_connection);
            const xcb_void_cookie_t named = xcb_composite_name_window_pixmap_checked(m_connection, window, pixmap);
            asked.append({window, pixmap, named, xcb_get_geometry(m_connection, pixmap)});
        }
        QSet<quint32> held;
        for (const Asked &a : std::as_const(asked)) {
            if (xcb_generic_error_t *error = xcb_request_check(m_connection, a.named)) {
                std::free(error);
                xcb_discard_reply(m_connection, a.geometry.sequence);
                continue;
            }
            xcb_get_geometry_reply_t *geometry = xcb_get_geometry_reply(m_connection, a.geometry, nullptr);
            if (!geometry) {
                xcb_free_pixmap(m_connection, a.pixmap);
                continue;
            }
            const QSize size(geometry->width, geometry->height);
            m_held.insert(a.window, Held{a.pixmap, size, geometry->depth});
            m_sizes.insert(a.window, size);
            held.insert(a.window);
            std::free(geometry);
        }
        return held;
    }

    void release(quint32 window) override
    {
        const auto found = m_held.constFind(window);
        if (found == m_held.cend())
            return;
        xcb_free_pixmap(m_connection, found->pixmap);
        m_held.erase(found);
    }

    std::optional<WindowPicture> grab(quint32 window) override
    {
        const auto found = m_held.constFind(window);
        if (found == m_held.cend())
            return std::nullopt;
        const Held held = *found;
        const int width = held.size.width();
        const int height = held.size.height();
        if (width <= 0 || height <= 0 || width > largestSide || height > largestSide
            || (held.depth != 24 && held.depth != 32))
            return std::nullopt;
        xcb_generic_error_t *error = nullptr;
        xcb_get_image_reply_t *image = xcb_get_image_reply(
            m_connection,
            xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, held.pixmap, 0, 0, quint16(width), quint16(height),
                          ~0u),
            &error);
        std::free(error);
        if (!image)
            return std::nullopt;
        // Scaled here: Qt's smooth scaling would wake a pool of threads for each picture.
        std::optional<WindowPicture> picture;
        if (xcb_get_image_data_length(image) >= qint64(width) * height * 4)
            picture = WindowPictureCache::scaledDown(xcb_get_image_data(image), held.size, qsizetype(width) * 4,
                                                     held.depth == 24);
        std::free(image);
        return picture;
    }

private:
    struct Held {
        xcb_pixmap_t pixmap = XCB_NONE;
        QSize size;
        quint8 depth = 0;
    };

    QSet<quint32> shownOf(const QList<quint32> &windows)
    {
        QList<xcb_get_window_attributes_cookie_t> cookies;
        for (const quint32 window : windows)
            cookies.append(xcb_get_window_attributes(m_connection, window));
        QSet<quint32> shown;
        for (qsizetype i = 0; i < windows.size(); ++i) {
            xcb_get_window_attributes_reply_t *attributes =
                xcb_get_window_attributes_reply(m_connection, cookies[i], nullptr);
            if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
                shown.insert(windows[i]);
            std::free(attributes);
        }
        return shown;
    }

    void readClients()
    {
        const auto clients = xcb::cardinals(
            xcb::reply(m_connection, xcb::request(m_connection, m_root, m_clientList, XCB_ATOM_WINDOW)), XCB_ATOM_WINDOW);
        QList<quint32> list = clients.value_or(QList<quint32>{});
        QList<quint32> fresh;
        for (const quint32 window : list) {
            if (!m_seen.contains(window))
                fresh.append(window);
        }
        // Vorlune's own windows (the Board among them) are never pictured. A window
        // already gone when its process is asked (one shown and closed at once) is
        // left out: whose it was is not known, and the next list will not hold it.
        QList<xcb_get_property_cookie_t> pids;
        for (const quint32 window : std::as_const(fresh))
            pids.append(xcb::request(m_connection, window, m_wmPid, XCB_ATOM_CARDINAL, 1));
        QSet<quint32> gone;
        for (qsizetype i = 0; i < fresh.size(); ++i) {
            const xcb::Answer pid = xcb::answer(m_connection, pids[i]);
            if (pid.windowGone)
                gone.insert(fresh[i]);
            else if (xcb::cardinal(pid.property, XCB_ATOM_CARDINAL) == quint32(::getpid()))
                m_own.insert(fresh[i]);
            else
                xcb_change_window_attributes(m_connection, fresh[i], XCB_CW_EVENT_MASK, &followedMask);
            if (!pid.windowGone)
                m_seen.insert(fresh[i]);
        }
        if (!gone.isEmpty()) {
            list.removeIf([&](quint32 window) { return gone.contains(window); });
            fresh.removeIf([&](quint32 window) { return gone.contains(window); });
        }
        const QSet<quint32> present(list.begin(), list.end());
        // Vorlune's own windows are kept: the Board's window leaves the list when
        // it closes and comes back, and the server gives no other program its ids.
        for (auto it = m_seen.begin(); it != m_seen.end();) {
            if (present.contains(*it))
                ++it;
            else
                it = m_seen.erase(it);
        }
        list.removeIf([this](quint32 window) { return m_own.contains(window); });
        fresh.removeIf([this](quint32 window) { return m_own.contains(window); });
        if (m_active)
            m_tracker.clientsChanged(list, shownOf(list));
        readApplications(fresh);
        bool flood = false;
        {
            std::lock_guard guard(m_owner.m_lock);
            for (auto it = m_owner.m_applications.begin(); it != m_owner.m_applications.end();) {
                if (present.contains(it.key()))
                    ++it;
                else
                    it = m_owner.m_applications.erase(it);
            }
            flood = m_windowCount.counted(present.size());
            if (flood)
                m_owner.m_applications.squeeze();
        }
        // Vorlune's own windows (the Board opening) change nothing the Board shows.
        if (!sameWindows(list, m_listed)) {
            m_listed = list;
            changed();
        }
        // A flood of windows went: the tables sized for it shrink, and what their
        // windows took goes back to the system, with pictures on or off.
        if (flood) {
            m_own.squeeze();
            m_seen.squeeze();
            m_held.squeeze();
            m_sizes.squeeze();
            m_listed.squeeze();
            m_changeWatch.squeeze();
            memory::trim();
        }
    }

    // The other programs' listed windows, bottom to top. Only those of the client
    // list count: the window manager may take a window out of the stacking order
    // after taking it out of the client list, and a window of Vorlune's that closes
    // right after it opened (the Board) is then met only in the stacking order.
    QList<quint32> stacking() { return stacking(xcb::request(m_connection, m_root, m_stackingList, XCB_ATOM_WINDOW)); }
    QList<quint32> stacking(xcb_get_property_cookie_t asked)
    {
        QList<quint32> list =
            xcb::cardinals(xcb::reply(m_connection, asked), XCB_ATOM_WINDOW).value_or(QList<quint32>{});
        list.removeIf([this](quint32 window) { return !m_seen.contains(window) || m_own.contains(window); });
        return list;
    }

    void changed()
    {
        m_changeWatch.changed(std::chrono::steady_clock::now());
        std::lock_guard guard(m_owner.m_lock);
        ++m_owner.m_changes;
    }

    // The watcher hears once of all the changes taken in since it last heard, when
    // the windows have stayed unchanged a while: desktops switched one after
    // another wake nobody until the user stops, and the windows left are pictured
    // then.
    void tell()
    {
        if (!m_changeWatch.due(std::chrono::steady_clock::now()))
            return;
        // Pictured once the user stays: a switch only keeps what the windows showed.
        if (m_active)
            m_tracker.pictureLeft();
        std::function<void()> watcher;
        {
            std::lock_guard guard(m_owner.m_lock);
            watcher = m_owner.m_watcher;
        }
        if (watcher)
            watcher();
    }

    // How long poll() may wait for events before the watcher is due to be told.
    int untilTold() const
    {
        const auto left = m_changeWatch.untilDue(std::chrono::steady_clock::now());
        return left ? int(std::min<qint64>(left->count(), windowsLongest.count())) : -1;
    }

    // Takes in every event the server sent before now, then answers the `ticket`
    // of windowChanges().
    void takeInSent(quint64 ticket)
    {
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        while (xcb_generic_event_t *event = xcb_poll_for_queued_event(m_connection)) {
            handle(event);
            std::free(event);
        }
        holdShown();
        {
            std::lock_guard guard(m_owner.m_lock);
            m_owner.m_settled = std::max(m_owner.m_settled, ticket);
        }
        m_owner.m_settledNow.notify_all();
    }

    // Each window's class and icon. The icon's sizes are walked by their headers,
    // the windows' in step, one round trip a size; only the chosen size is read whole.
    void readApplications(const QList<quint32> &windows)
    {
        struct Reading {
            quint32 window;
            xcb_get_property_cookie_t wmClass;
            xcb_get_property_cookie_t asked; // the next header, then the chosen size
            std::optional<WindowIconWalk> icon;
        };
        QList<Reading> readings;
        for (const quint32 window : windows)
            readings.append({window, xcb::request(m_connection, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 256),
                             xcb::requestAt(m_connection, window, m_wmIcon, XCB_ATOM_CARDINAL, 0, 2), std::nullopt});
        QHash<quint32, WindowApplication> read;
        for (Reading &reading : readings) {
            WindowApplication application;
            if (const auto wmClass = xcb::reply(m_connection, reading.wmClass)) {
                const QList<QByteArray> parts = wmClass->data.split('\0');
                application.instance = QString::fromLatin1(parts.value(0)).left(256);
                application.className = QString::fromLatin1(parts.value(1)).left(256);
            }
            read.insert(reading.window, application);
        }
        QList<Reading *> walking;
        for (Reading &reading : readings)
            walking.append(&reading);
        bool first = true;
        while (!walking.isEmpty()) {
            QList<Reading *> going;
            for (Reading *reading : std::as_const(walking)) {
                const auto property = xcb::reply(m_connection, reading->asked);
                const auto values = xcb::cardinals(property, XCB_ATOM_CARDINAL);
                if (first && values)
                    reading->icon.emplace(quint32(values->size()) + property->bytesAfter / 4);
                if (!reading->icon || !values || values->size() < 2)
                    continue;
                reading->icon->header((*values)[0], (*values)[1]);
                if (const auto next = reading->icon->nextHeader()) {
                    reading->asked = xcb::requestAt(m_connection, reading->window, m_wmIcon, XCB_ATOM_CARDINAL, *next, 2);
                    going.append(reading);
                }
            }
            walking = std::move(going);
            first = false;
        }
        QList<Reading *> chosen;
        for (Reading &reading : readings) {
            if (const auto icon = reading.icon ? reading.icon->chosen() : std::nullopt) {
                reading.asked = xcb::requestAt(m_connection, reading.window, m_wmIcon, XCB_ATOM_CARDINAL, icon->offset,
                                               quint32(icon->width * icon->height));
                chosen.append(&reading);
            }
        }
        for (Reading *reading : std::as_const(chosen)) {
            const auto icon = *reading->icon->chosen();
            const auto pixels = xcb::cardinals(xcb::reply(m_connection, reading->asked), XCB_ATOM_CARDINAL);
            read[reading->window].icon = iconFrom(pixels.value_or(QList<quint32>{}), icon.width, icon.height);
        }
        std::lock_guard guard(m_owner.m_lock);
        m_owner.m_applications.insert(read);
    }

    // Once the events at hand are read: the stacking order is read again if it
    // changed among them, the windows still shown of those mapped among them are
    // held (one shown and hidden again in a row, as when desktops are passed
    // through, is not), then the desktop switches among them are looked at once
    // for all. Two round trips at most: which windows are shown (with the
    // stacking order), then holding those that need it.
    void holdShown()
    {
        const bool restacked = std::exchange(m_restacked, false);
        QList<quint32> mapped = std::exchange(m_mapped, {});
        const bool switched = std::exchange(m_desktopSwitched, false) && m_active;
        if (!m_active)
            mapped.clear();
        mapped.removeIf([this](quint32 window) { return !m_tracker.isFollowed(window); });
        // After a switch every followed window is looked at: those hidden without
        // being unmapped themselves (their frame was) are pictured from what they
        // last showed, those shown now get fresh contents.
        QList<quint32> asked = mapped;
        if (switched) {
            for (auto it = m_sizes.cbegin(); it != m_sizes.cend(); ++it) {
                if (!mapped.contains(it.key()))
                    asked.append(it.key());
            }
        }
        if (!restacked && asked.isEmpty())
            return;
        std::optional<xcb_get_property_cookie_t> stackingAsked;
        if (restacked)
            stackingAsked = xcb::request(m_connection, m_root, m_stackingList, XCB_ATOM_WINDOW);
        const QSet<quint32> shown = shownOf(asked); // the stacking order comes in the same round trip
        if (stackingAsked) {
            QList<quint32> now = stacking(*stackingAsked);
            if (!sameWindows(now, m_stacking)) {
                m_stacking = std::move(now);
                changed();
            }
        }
        QList<quint32> fresh;
        for (const quint32 window : std::as_const(mapped)) {
            if (shown.contains(window))
                fresh.append(window);
        }
        if (switched) {
            for (const quint32 window : std::as_const(asked)) {
                if (!shown.contains(window) && m_held.contains(window))
                    m_tracker.left(window);
                else if (shown.contains(window) && (!m_held.contains(window) || m_tracker.isLeft(window)))
                    fresh.append(window);
            }
        }
        m_tracker.mapped(fresh);
    }

    // Counts what changes what the Board shows of the other programs' windows
    // (only their own events come for them, none for Vorlune's): with pictures
    // off, a desktop switch changes nothing of it.
    void count(xcb_generic_event_t *event)
    {
        switch (event->response_type & 0x7F) {
        case XCB_PROPERTY_NOTIFY: {
            const auto *e = reinterpret_cast<xcb_property_notify_event_t *>(event);
            if (e->window == m_root && e->atom == m_stackingList) {
                m_restacked = true;
            } else if (e->window == m_root
                           ? m_active && e->atom == m_currentDesktop
                           : m_shownProperties.contains(e->atom) || (m_active && e->atom == m_wmState)) {
                changed();
            }
            break;
        }
        case XCB_MAP_NOTIFY:
        case XCB_UNMAP_NOTIFY:
            // Without pictures the Board lists a desktop's windows shown or not.
            if (m_active)
                changed();
            break;
        case XCB_CONFIGURE_NOTIFY: {
            const auto *e = reinterpret_cast<xcb_configure_notify_event_t *>(event);
            const bool sent = event->response_type & 0x80;
            if (e->event != e->window
                || m_changeWatch.configured(e->window, QRect(e->x, e->y, e->width, e->height), sent))
                changed();
            break;
        }
        case XCB_DESTROY_NOTIFY:
            m_changeWatch.forget(reinterpret_cast<xcb_destroy_notify_event_t *>(event)->window);
            changed();
            break;
        default:
            break;
        }
    }

    void handle(xcb_generic_event_t *event)
    {
        const auto *property = reinterpret_cast<xcb_property_notify_event_t *>(event);
        if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY && property->window == m_root
            && property->atom == m_clientList) {
            readClients();
            return;
        }
        count(event);
        if (!m_active)
            return;
        switch (event->response_type & 0x7F) {
        case XCB_PROPERTY_NOTIFY: {
            const auto *e = reinterpret_cast<xcb_property_notify_event_t *>(event);
            if (e->window == m_root && e->atom == m_currentDesktop)
                m_desktopSwitched = true;
            break;
        }
        case XCB_MAP_NOTIFY: {
            const auto *e = reinterpret_cast<xcb_map_notify_event_t *>(event);
            if (e->event == e->window && !m_mapped.contains(e->window))
                m_mapped.append(e->window);
            break;
        }
        case XCB_UNMAP_NOTIFY: {
            const auto *e = reinterpret_cast<xcb_unmap_notify_event_t *>(event);
            if (e->event == e->window) {
                m_mapped.removeOne(e->window);
                m_tracker.left(e->window);
            }
            break;
        }
        case XCB_CONFIGURE_NOTIFY: {
            const auto *e = reinterpret_cast<xcb_configure_notify_event_t *>(event);
            if (e->event != e->window || !m_sizes.contains(e->window))
                break;
            const QSize size(e->width, e->height);
            if (m_sizes.value(e->window) != size) {
                m_sizes.insert(e->window, size);
                m_tracker.resized(e->window);
            }
            break;
        }
        case XCB_DESTROY_NOTIFY: {
            const auto *e = reinterpret_cast<xcb_destroy_notify_event_t *>(event);
            if (e->event != e->window)
                break;
            m_mapped.removeOne(e->window);
            m_held.remove(e->window); // the server freed nothing of ours, but the window is gone
            m_tracker.destroyed(e->window);
            m_sizes.remove(e->window);
            std::lock_guard guard(m_owner.m_lock);
            m_owner.m_applications.remove(e->window);
            break;
        }
        default:
            break;
        }
    }

    CompositeWindowPictures &m_owner;
    xcb_connection_t *m_connection;
    WindowPictureTracker m_tracker;
    xcb_window_t m_root = XCB_NONE;
    xcb_atom_t m_clientList = XCB_NONE;
    xcb_atom_t m_currentDesktop = XCB_NONE;
    xcb_atom_t m_wmIcon = XCB_NONE;
    xcb_atom_t m_wmPid = XCB_NONE;
    xcb_atom_t m_stackingList = XCB_NONE;
    xcb_atom_t m_wmState = XCB_NONE;
    QList<xcb_atom_t> m_shownProperties;
    bool m_active = false;
    bool m_restacked = false;       // among the events read, not yet looked at
    bool m_desktopSwitched = false; // the same
    QList<quint32> m_mapped;        // windows mapped among them, in that order
    WindowChangeWatch m_changeWatch{windowsQuiet, windowsLongest}; // when the watcher hears of changes
    QList<quint32> m_listed;   // the other programs' windows, as last listed
    QList<quint32> m_stacking; // the same, bottom to top
    QSet<quint32> m_own;  // Vorlune's own managed windows, listed now or before
    QSet<quint32> m_seen; // listed windows whose process and application were read
    QHash<quint32, Held> m_held;
    QHash<quint32, QSize> m_sizes; // followed windows and their last size
    WindowCountWatch m_windowCount;
};

CompositeWindowPictures::CompositeWindowPictures(QByteArray displayName, qsizetype budget) : m_cache(budget)
{
    xcb_connection_t *connection = xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), nullptr);
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection)
            xcb_disconnect(connection);
        m_problem = WindowPictureSource::noDisplayText;
        return;
    }
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(connection, &xcb_composite_id);
    xcb_composite_query_version_reply_t *version =
        extension && extension->present
            ? xcb_composite_query_version_reply(connection, xcb_composite_query_version(connection, 0, 4), nullptr)
            : nullptr;
    // Holding a window's contents needs version 0.2.
    const bool usable = version && (version->major_version > 0 || version->minor_version >= 2);
    std::free(version);
    if (!usable) {
        xcb_disconnect(connection);
        m_problem = WindowPictureSource::noCompositeText;
        return;
    }
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wakeFd < 0) {
        xcb_disconnect(connection);
        m_problem = WindowPictureSource::refusedText;
        return;
    }
    m_worker = std::make_unique<Worker>(*this, connection);
    m_thread = std::thread([this] {
        m_worker->run(m_wakeFd);
        {
            std::lock_guard guard(m_lock);
            m_ended = true;
        }
        m_settledNow.notify_all();
    });
}

CompositeWindowPictures::~CompositeWindowPictures()
{
    {
        std::lock_guard guard(m_lock);
        m_stopping = true;
    }
    wake();
    if (m_thread.joinable())
        m_thread.join();
    m_worker.reset();
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

std::optional<QString> CompositeWindowPictures::problem() const
{
    std::lock_guard guard(m_lock);
    return m_problem;
}

void CompositeWindowPictures::captureShown(std::function<void()> done)
{
    bool queued = false;
    {
        std::lock_guard guard(m_lock);
        if (m_worker && !m_stopping) {
            m_requests.append(std::move(done));
            queued = true;
        }
    }
    if (queued)
        wake();
    else if (done)
        done();
}

void CompositeWindowPictures::setActive(bool active)
{
    {
        std::lock_guard guard(m_lock);
        if (m_active == active)
            return;
        m_active = active;
    }
    wake();
}

std::optional<WindowApplication> CompositeWindowPictures::application(quint32 window) const
{
    std::lock_guard guard(m_lock);
    return valueFor(m_applications, window);
}

std::optional<quint64> CompositeWindowPictures::windowChanges()
{
    std::unique_lock guard(m_lock);
    if (!m_worker || m_ended || m_stopping)
        return std::nullopt;
    const quint64 ticket = ++m_settleAsked;
    guard.unlock();
    wake();
    guard.lock();
    // A thread too busy to answer in time leaves the reader to read afresh.
    if (!m_settledNow.wait_for(guard, settleWait, [&] { return m_settled >= ticket || m_ended; }) || m_settled < ticket)
        return std::nullopt;
    return m_changes;
}

void CompositeWindowPictures::watchWindows(std::function<void()> changed)
{
    std::lock_guard guard(m_lock);
    m_watcher = std::move(changed);
}

void CompositeWindowPictures::wake()
{
    if (m_wakeFd < 0)
        return;
    const quint64 one = 1;
    [[maybe_unused]] const auto ignored = ::write(m_wakeFd, &one, sizeof one);
}

} // namespace vorlune::x11
