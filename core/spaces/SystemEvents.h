#pragma once

#include <QObject>

namespace vorlune {

// The system's announcements that can change what the desktops look like. The
// live source watches the window manager, the screens and the session; tests
// emit the signals themselves.
class SystemEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // The current desktop of some display changed, or desktops were added or removed.
    void activeDesktopChanged();
    // Screens were connected, disconnected or rearranged.
    void screenChanged();
    // The computer is about to sleep.
    void goingToSleep();
    // The computer woke from sleep.
    void woke();
};

} // namespace vorlune
