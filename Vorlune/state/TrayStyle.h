#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace vorlune::app {

// Stored by its raw value, which is the case name; what the tray icon's title shows.
enum class TrayStyle { currentName, indicators, nameLetters, iconOnly };

QString trayStyleRawValue(TrayStyle value);
// Only an exact, case-sensitive raw value gives a case.
std::optional<TrayStyle> trayStyleFromRaw(const QString &raw);
QList<TrayStyle> allTrayStyles();

} // namespace vorlune::app
