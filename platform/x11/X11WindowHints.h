#pragma once

#include <QtGlobal>
#include <optional>

namespace vorlune::x11 {

// What a window of Vorlune's asks of the window manager, written on the native
// window before it is mapped: window managers read these when they take a window
// on, and remove some of them when it is hidden, so they are written before each
// showing.
struct WindowHints {
    // Covers its screen: asked as full screen, since a window kept above others is
    // shrunk to leave a panel by some window managers (icewm, metacity, KWin) and
    // placed off the screen's top by others (fluxbox).
    bool fullScreen = false;
    // Kept off taskbars and pagers.
    bool skipTaskbar = false;
    // The desktop (by index) to map it on, so that it never appears elsewhere first.
    std::optional<quint32> desktop;

    bool operator==(const WindowHints &) const = default;
};

// Writes the hints on the X11 window `window` through the application's own
// connection. Does nothing on another platform (offscreen). The user time is the
// toolkit's: a widget shown without activating (Qt::WA_ShowWithoutActivating) maps
// with a user time of 0, which keeps KWin from following it to its desktop.
void prepareToMap(quint32 window, const WindowHints &hints);

} // namespace vorlune::x11
