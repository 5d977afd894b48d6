#pragma once

#include <QtGlobal>
#include <qnamespace.h>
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
    // KWin ignores it for a transient window (a toolkit tool window is one), which it
    // puts on the desktop shown, so such a window is made a plain Qt::Window.
    std::optional<quint32> desktop;
    // A utility window in a group of its own (made as a plain Qt::Window), kept off
    // taskbars and pagers as a transient window is.
    bool standalone = false;
    // A prompt: a dialog kept above others and off taskbars and pagers, that can be
    // moved and closed but not minimised or maximised. It shows on every desktop,
    // so that a switch of desktops never leaves it out of sight.
    bool prompt = false;
    // Shown over whichever desktop is in view: on every desktop. A window manager
    // that replaced another may show a desktop other than the one it puts a new
    // window on (xfwm4 comes back with the number of desktops of its own settings,
    // still showing one past them, and puts new windows on its last).
    bool everyDesktop = false;
    // A window that can be moved and closed but not minimised or maximised, as the
    // Motif hints ask. openbox reads those only for moving and resizing, and offers
    // to minimise a window of any type but a toolbar or a menu (or one without a
    // frame): it is asked as a toolbar, which every window manager here frames with
    // a title bar and a close button. Some keep a toolbar off their taskbar, and
    // fluxbox keeps it above other windows.
    bool moveAndCloseOnly = false;

    bool operator==(const WindowHints &) const = default;
};

// Writes the hints on the X11 window `window` through the application's own
// connection. Does nothing on another platform (offscreen). A window not mapped
// loses the states that only a window manager gives (focused, hidden): one that
// quit while the window was shown leaves them behind. The user time is the
// toolkit's: a widget shown without activating (Qt::WA_ShowWithoutActivating) maps
// with a user time of 0, which keeps KWin from following it to its desktop.
void prepareToMap(quint32 window, const WindowHints &hints);

// Asks the window manager to put the shown window `window` on the desktop shown
// now, unless it is there or on every desktop already: a window brought forward
// while it sits on another desktop would otherwise stay out of sight (or take the
// user away with it). Sent before the activation request, which then finds it here.
void moveToCurrentDesktop(quint32 window);

// Whether the shown window `window` is out of the user's sight: unmapped (minimised or
// hidden, or on a desktop not in view, which window managers unmap), or on a desktop
// other than the one shown: what the window manager shows, not the states it lists.
// False where it cannot be told (offscreen).
bool isOutOfSight(quint32 window);

// Whether a compositing manager runs (owns _NET_WM_CM_S<screen>), so that what a
// window leaves unpainted shows what is behind it. True where it cannot be told
// (offscreen): windows keep their translucency.
bool isCompositing();

} // namespace vorlune::x11
