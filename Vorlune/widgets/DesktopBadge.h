#pragma once

#include "core/catalog/Desktop.h"

#include <QIcon>
#include <QString>

namespace vorlune::app {

// A desktop's mark where no symbol artwork can be drawn: its number, or the first
// letter of its name, on its colour (the chosen one, else the one its name gives).
// One icon is drawn per text, colour and size and handed out again after that.
// Main thread only.
namespace DesktopBadge {

QString text(const Desktop &desktop);
QIcon icon(const Desktop &desktop, int size = 64);
// The application's own mark, for no current desktop and for the unsupported state.
QIcon applicationIcon(bool unsupported = false, int size = 64);

} // namespace DesktopBadge

} // namespace vorlune::app
