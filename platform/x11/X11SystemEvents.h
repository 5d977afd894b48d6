#pragma once

#include "core/spaces/SystemEvents.h"

#include <QDBusConnection>

class QSocketNotifier;
class QTimer;
struct xcb_connection_t;

namespace vorlune::x11 {

// Reports desktop changes (the current desktop, the count, the identities),
// screen changes and waking from sleep, on the Qt event loop and without
// polling: root-window property events on a connection of its own, the
// screens Qt knows, and logind's PrepareForSleep(false).
class X11SystemEvents : public SystemEvents {
    Q_OBJECT
public:
    explicit X11SystemEvents(const QByteArray &displayName = {},
                             QDBusConnection systemBus = QDBusConnection::systemBus(), QObject *parent = nullptr);
    ~X11SystemEvents() override;

    bool isConnected() const { return m_connection != nullptr; }

signals:
    // A window manager started or restarted: windows meant for every desktop
    // must say so again, as a new window manager does not keep that for all of them.
    void windowManagerChanged();
    // Someone, Vorlune included, wrote the desktop names on the root window.
    void desktopNamesChanged();

private slots:
    void readEvents();
    void prepareForSleep(bool starting);

private:
    void watchScreens();

    xcb_connection_t *m_connection = nullptr;
    QSocketNotifier *m_notifier = nullptr;
    quint32 m_root = 0;
    quint32 m_currentAtom = 0;
    quint32 m_countAtom = 0;
    quint32 m_identityAtom = 0;
    quint32 m_checkAtom = 0;
    quint32 m_namesAtom = 0;
    quint16 m_width = 0;
    quint16 m_height = 0;
    QTimer *m_desktopSettle = nullptr;
};

} // namespace vorlune::x11
