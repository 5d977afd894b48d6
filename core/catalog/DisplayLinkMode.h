#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace vorlune {

// Whether one desktop of each of two displays may be joined under one name.
enum class DisplayLinkMode { independent, linked };

QString displayLinkModeRawValue(DisplayLinkMode mode);
QString displayLinkModeTitle(DisplayLinkMode mode);
// Exactly the two raw values, in their letter case; anything else gives none.
std::optional<DisplayLinkMode> displayLinkModeFromRaw(const QString &raw);
QList<DisplayLinkMode> allDisplayLinkModes();

} // namespace vorlune
