#pragma once

#include "core/catalog/Desktop.h"

#include <QIcon>
#include <QString>

namespace vorlune::app {

// A desktop's mark as an icon, on its colour (the chosen one, else the one its name
// gives): its symbol's artwork, or its number or the first letter of its name.
// One icon is drawn per symbol, text, colour and size and handed out again after
// that. Main thread only.
namespace DesktopBadge {

QString text(const Desktop &desktop);
// The tray's mark: the chosen symbol, else the number or initial.
QIcon icon(const Desktop &desktop, int size = 64);
// A list's mark: the chosen symbol, else the one the name gives.
QIcon menuIcon(const Desktop &desktop, int size = 32);
// The application's own mark, for no current desktop and for the unsupported state.
QIcon applicationIcon(bool unsupported = false, int size = 64);

} // namespace DesktopBadge

} // namespace vorlune::app
