#pragma once

#include <QtGlobal>

namespace vorlune::x11 {

// Asks the window manager to keep a not yet mapped overlay window above others,
// on every desktop and off taskbars and pagers, and not to focus it when it
// appears (_NET_WM_USER_TIME 0). Uses the application's own X connection.
void prepareOverlayWindow(quint32 window);

} // namespace vorlune::x11
