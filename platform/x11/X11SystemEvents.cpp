#include "platform/x11/X11SystemEvents.h"

#include <QTimer>

#include "platform/x11/Xcb.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSocketNotifier>
#include <cstdlib>
#include <utility>
#include <xcb/xcb.h>

namespace vorlune::x11 {

X11SystemEvents::X11SystemEvents(const QByteArray &displayName, QDBusConnection systemBus, QObject *parent)
    : SystemEvents(parent)
{
    m_desktopSettle = new QTimer(this);
    m_desktopSettle->setSingleShot(true);
    m_desktopSettle->setInterval(30);
    connect(m_desktopSettle, &QTimer::timeout, this, &SystemEvents::activeDesktopChanged);
    m_switchHold = new QTimer(this);
    m_switchHold->setSingleShot(true);
    connect(m_switchHold, &QTimer::timeout, this, [this] {
        // The window manager never showed the desktop asked for: report what it shows.
        m_requestedDesktop.reset();
        if (std::exchange(m_heldChange, false) && !m_desktopSettle->isActive())
            m_desktopSettle->start();
    });
    xcb_connection_t *connection = xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
    } else {
        m_connection = connection;
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_root = screen->root;
        m_width = screen->width_in_pixels;
        m_height = screen->height_in_pixels;
        const auto atoms = xcb::internAtoms(
            m_connection,
            {"_NET_CURRENT_DESKTOP", "_NET_NUMBER_OF_DESKTOPS", "_VORLUNE_DESKTOP_IDS", "_NET_SUPPORTING_WM_CHECK",
             "_NET_DESKTOP_NAMES"});
        m_currentAtom = atoms[0];
        m_countAtom = atoms[1];
        m_identityAtom = atoms[2];
        m_checkAtom = atoms[3];
        m_namesAtom = atoms[4];
        const quint32 mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        // Substructure events bring the desktop requests other clients send to the root window.
        xcb_connection_t *requests = xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), nullptr);
        if (xcb_connection_has_error(requests)) {
            xcb_disconnect(requests);
        } else {
            m_requests = requests;
            const quint32 substructure = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
            xcb_change_window_attributes(m_requests, m_root, XCB_CW_EVENT_MASK, &substructure);
            std::free(xcb_get_input_focus_reply(m_requests, xcb_get_input_focus(m_requests), nullptr));
            m_requestsNotifier = new QSocketNotifier(xcb_get_file_descriptor(m_requests), QSocketNotifier::Read, this);
            connect(m_requestsNotifier, &QSocketNotifier::activated, this, &X11SystemEvents::readRequests);
            m_requestsRest = new QTimer(this);
            m_requestsRest->setSingleShot(true);
            connect(m_requestsRest, &QTimer::timeout, this, [this] {
                if (!xcb_connection_has_error(m_requests))
                    m_requestsNotifier->setEnabled(true);
            });
        }
        // A round trip: every change made after construction is seen.
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &X11SystemEvents::readEvents);
        // Events that came during the round trip wait in the connection's queue,
        // where the socket notifier does not see them.
        QMetaObject::invokeMethod(this, &X11SystemEvents::readEvents, Qt::QueuedConnection);
        if (m_requests)
            QMetaObject::invokeMethod(this, &X11SystemEvents::takeInRequests, Qt::QueuedConnection);
    }

    if (systemBus.isConnected())
        systemBus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                          QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
                          SLOT(prepareForSleep(bool)));
    watchScreens();
}

X11SystemEvents::~X11SystemEvents()
{
    delete m_notifier;
    delete m_requestsNotifier;
    if (m_connection)
        xcb_disconnect(m_connection);
    if (m_requests)
        xcb_disconnect(m_requests);
}

void X11SystemEvents::watchScreens()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    const auto watch = [this](QScreen *screen) {
        connect(screen, &QScreen::geometryChanged, this, &SystemEvents::screenChanged);
    };
    for (QScreen *screen : QGuiApplication::screens())
        watch(screen);
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this, watch](QScreen *screen) {
        watch(screen);
        emit screenChanged();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &SystemEvents::screenChanged);
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, &SystemEvents::screenChanged);
}

void X11SystemEvents::readEvents()
{
    if (!m_connection)
        return;
    bool desktopChanged = false;
    bool currentChanged = false;
    bool screensChanged = false;
    bool windowManagerStarted = false;
    bool namesChanged = false;
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
        switch (event->response_type & 0x7F) {
        case XCB_PROPERTY_NOTIFY: {
            const auto *property = reinterpret_cast<xcb_property_notify_event_t *>(event);
            if (property->window == m_root && property->atom == m_currentAtom)
                currentChanged = true;
            if (property->window == m_root && (property->atom == m_countAtom || property->atom == m_identityAtom))
                desktopChanged = true;
            if (property->window == m_root && property->atom == m_checkAtom
                && property->state == XCB_PROPERTY_NEW_VALUE)
                windowManagerStarted = true;
            if (property->window == m_root && property->atom == m_namesAtom)
                namesChanged = true;
            break;
        }
        case XCB_CONFIGURE_NOTIFY: {
            const auto *configure = reinterpret_cast<xcb_configure_notify_event_t *>(event);
            if (configure->window == m_root && (configure->width != m_width || configure->height != m_height)) {
                m_width = configure->width;
                m_height = configure->height;
                screensChanged = true;
            }
            break;
        }
        default:
            break;
        }
        std::free(event);
    }
    if (xcb_connection_has_error(m_connection)) {
        // The X server went away: stop listening rather than spin on a dead socket.
        m_notifier->setEnabled(false);
        return;
    }
    if (windowManagerStarted)
        emit windowManagerChanged();
    if (namesChanged)
        emit desktopNamesChanged();
    if (currentChanged)
        currentDesktopChanged();
    // A switch made in steps moves the current desktop several times within a few
    // milliseconds; one report at the end of a short window covers them all, as the
    // user sees one change.
    if (desktopChanged && !m_desktopSettle->isActive())
        m_desktopSettle->start();
    if (screensChanged)
        emit screenChanged();
}

void X11SystemEvents::readRequests()
{
    if (!m_requests)
        return;
    takeInRequests();
    // The top-level windows' comings and goings that come with the requests wake
    // nobody for a while; a change of the current desktop reads them at once.
    m_requestsNotifier->setEnabled(false);
    if (!xcb_connection_has_error(m_requests))
        m_requestsRest->start(requestsRestMs);
}

void X11SystemEvents::takeInRequests()
{
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_requests)) {
        if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
            const auto *message = reinterpret_cast<xcb_client_message_event_t *>(event);
            if (message->window == m_root && message->type == m_currentAtom && message->format == 32) {
                m_requestedDesktop = message->data.data32[0];
                m_switchHold->start(switchHoldMs);
            }
        }
        std::free(event);
    }
}

void X11SystemEvents::currentDesktopChanged()
{
    // Asked on the requests' connection, the current desktop comes after every
    // request sent to the root window before the change.
    std::optional<quint32> current;
    if (m_requests && !xcb_connection_has_error(m_requests)) {
        current = xcb::cardinal(
            xcb::reply(m_requests, xcb::request(m_requests, m_root, m_currentAtom, XCB_ATOM_CARDINAL, 1)),
            XCB_ATOM_CARDINAL);
        takeInRequests();
    }
    if (!m_requestedDesktop) {
        if (!m_desktopSettle->isActive())
            m_desktopSettle->start();
        return;
    }
    // A desktop passed on the way to the one asked for is not a change of its own.
    if (current != m_requestedDesktop) {
        m_heldChange = true;
        return;
    }
    m_requestedDesktop.reset();
    m_heldChange = false;
    m_switchHold->stop();
    if (!m_desktopSettle->isActive())
        m_desktopSettle->start();
}

void X11SystemEvents::prepareForSleep(bool starting)
{
    if (starting)
        emit goingToSleep();
    else
        emit woke();
}

} // namespace vorlune::x11

#include "moc_X11SystemEvents.cpp"
