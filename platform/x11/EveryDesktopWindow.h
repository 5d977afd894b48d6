#pragma once

#include <QtGlobal>

namespace vorlune::x11 {

// Prepares a window of this application, before it is mapped, to appear on
// every desktop without being activated: _NET_WM_DESKTOP 0xFFFFFFFF (openbox
// takes that), the sticky state (xfwm4 needs it), above others and off the
// taskbar and pager, and a _NET_WM_USER_TIME of 0 (KWin would otherwise switch
// to it). Does nothing outside an X11 session.
void prepareForEveryDesktop(quint32 window);

} // namespace vorlune::x11
