#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace vorlune::app {

// Stored by its raw value, which is the case name; what the menu-bar item shows.
enum class MenuBarStyle { currentName, indicators, nameLetters, iconOnly };

QString menuBarStyleRawValue(MenuBarStyle value);
// Only an exact, case-sensitive raw value gives a case.
std::optional<MenuBarStyle> menuBarStyleFromRaw(const QString &raw);
QList<MenuBarStyle> allMenuBarStyles();

} // namespace vorlune::app
