#pragma once

#include <QtGlobal>
#include <optional>

namespace vorlune::x11 {

// Prepares a window of this application, before it is mapped, to appear on
// every desktop without being activated: _NET_WM_DESKTOP 0xFFFFFFFF (openbox
// takes that), the sticky state (xfwm4 needs it), above others and off the
// taskbar and pager, and a _NET_WM_USER_TIME of 0 (KWin would otherwise switch
// to it). A utility window of its own (WindowHints::standalone): the widget is made
// a plain top-level window (Qt::Window). Does nothing outside an X11 session.
void prepareForEveryDesktop(quint32 window);

// Keeps a window of this application above `owner` (WM_TRANSIENT_FOR), or lets it
// go again (none), back on every desktop and above the others. Window managers refuse
// to raise a window over the focused one, but keep a window's transients above it.
void keepAbove(quint32 window, std::optional<quint32> owner);

// Asks the window manager, as a pager, to keep a shown window of this application
// above the others (_NET_WM_STATE_ABOVE), or no longer.
void setKeptAbove(quint32 window, bool above);

// Where a window of this application shows under `other` all the same, asks the
// window manager again, as a pager, to put it on top, and says so: fluxbox keeps a
// window without the focus where it is, and icewm a transient under its owner that
// covers the screen, but both restack a window whose above state is switched off
// and on, or that a pager raises. False, asking nothing, where the window shows
// above `other` or either does not show.
bool raiseAboveAgain(quint32 window, quint32 other);

// Gives a shown window of this application the keyboard and puts it on top, asked
// as a pager asks: fluxbox refuses an activation that the application asks for
// itself while one of its full-screen windows has the keyboard.
void activateAsPager(quint32 window);

} // namespace vorlune::x11
