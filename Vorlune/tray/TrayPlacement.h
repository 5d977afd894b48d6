#pragma once

#include <QString>

namespace vorlune::app {

// The key under which the status item's visibility is kept beside the preferences.
namespace TrayPlacement {

// False means the item is not to be shown.
inline const QString visibleKey = QStringLiteral("NSStatusItem Visible Item-0");

} // namespace TrayPlacement

} // namespace vorlune::app
