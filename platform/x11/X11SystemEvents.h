#pragma once

#include "core/spaces/SystemEvents.h"

#include <QDBusConnection>
#include <optional>

class QSocketNotifier;
class QTimer;
struct xcb_connection_t;

namespace vorlune::x11 {

// Reports desktop changes (the current desktop, the count, the identities),
// screen changes and waking from sleep, on the Qt event loop and without
// polling: root-window property events on a connection of its own, the
// screens Qt knows, and logind's PrepareForSleep(false).
//
// A switch asked of the window manager (Vorlune's steps, a pager, wmctrl) is one
// change: the requests for `_NET_CURRENT_DESKTOP` are seen on the root window, and
// while the desktop last asked for is not shown yet the desktops passed on the way
// are not reported, however slowly the window manager steps through them. The
// requests come on a second connection, with every window shown, hidden or moved
// at the top level: it is read when the current desktop changes, and otherwise at
// most once a second, so a switch wakes the program for the root's properties only.
class X11SystemEvents : public SystemEvents {
    Q_OBJECT
public:
    explicit X11SystemEvents(const QByteArray &displayName = {},
                             QDBusConnection systemBus = QDBusConnection::systemBus(), QObject *parent = nullptr);
    ~X11SystemEvents() override;

    bool isConnected() const { return m_connection != nullptr; }

    // How long a requested desktop holds back the desktops passed on the way; a
    // request the window manager ignores delays a report by no more than this.
    int switchHoldMs = 2000;
    // How long the requests' connection is left unread after it was read, unless
    // the current desktop changes meanwhile.
    int requestsRestMs = 1000;

signals:
    // A window manager started or restarted: windows meant for every desktop
    // must say so again, as a new window manager does not keep that for all of them.
    void windowManagerChanged();
    // Someone, Vorlune included, wrote the desktop names on the root window.
    void desktopNamesChanged();

private slots:
    void readEvents();
    void readRequests();
    void prepareForSleep(bool starting);

private:
    void watchScreens();
    // Takes in the requests read so far on the requests' connection.
    void takeInRequests();
    void currentDesktopChanged();

    xcb_connection_t *m_connection = nullptr;
    QSocketNotifier *m_notifier = nullptr;
    xcb_connection_t *m_requests = nullptr; // the root's substructure: requests sent to it
    QSocketNotifier *m_requestsNotifier = nullptr;
    QTimer *m_requestsRest = nullptr;
    quint32 m_root = 0;
    quint32 m_currentAtom = 0;
    quint32 m_countAtom = 0;
    quint32 m_identityAtom = 0;
    quint32 m_checkAtom = 0;
    quint32 m_namesAtom = 0;
    std::optional<quint32> m_requestedDesktop; // the last desktop asked for, until shown
    bool m_heldChange = false; // a desktop passed on the way was not reported
    QTimer *m_switchHold = nullptr;
    quint16 m_width = 0;
    quint16 m_height = 0;
    QTimer *m_desktopSettle = nullptr;
};

} // namespace vorlune::x11
