#pragma once

#include <QString>
#include <optional>

namespace vorlune::app {

class AppSettings;

// Where the status item first appears, and the keys under which its position
// and visibility are kept beside the preferences.
namespace MenuBarPlacement {

inline const QString preferredPositionKey = QStringLiteral("NSStatusItem Preferred Position Item-0");
// False means the item is not to be shown.
inline const QString visibleKey = QStringLiteral("NSStatusItem Visible Item-0");

// 0.68 of the width, rounded half away from zero; a screen 1728 points wide
// stands in for a width that is not above 0.
int preferredPosition(double screenWidth);

// Stores the proposed position unless any value, of any type, is stored already.
// No screen counts as width 0.
void seedItemPosition(AppSettings &settings, std::optional<double> mainScreenWidth);

} // namespace MenuBarPlacement

} // namespace vorlune::app
