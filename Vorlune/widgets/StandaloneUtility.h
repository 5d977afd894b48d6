#pragma once

#include <qnamespace.h>

namespace vorlune::app {

// The window type for a small window of Vorlune's that must appear on a desktop of
// its own choosing (a note, its nub, the tour card): a toolkit tool window is a
// transient of the application, which KWin puts on the desktop shown whatever
// desktop it asks for. Mapped with the standalone window hint, it is still a utility
// window to the window manager, in a window group of its own, so that KWin neither
// counts it as a main window of Vorlune's other windows (which it puts on their main
// window's desktop) nor hides it as a utility window of an inactive application.
inline constexpr Qt::WindowType standaloneUtility = Qt::Window;

} // namespace vorlune::app
