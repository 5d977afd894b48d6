/*
 * Converts menu-bar styles to their stored text and back. Reading tries the listed cases against
 * the writer, so a new style belongs in both the switch and allMenuBarStyles().
 */
#include "Vorlune/state/MenuBarStyle.h"

#include "Vorlune/state/RawValues.h"

namespace vorlune::app {

QString menuBarStyleRawValue(MenuBarStyle value)
{
    switch (value) {
    case MenuBarStyle::currentName:
        return QStringLiteral("currentName");
    case MenuBarStyle::indicators:
        return QStringLiteral("indicators");
    case MenuBarStyle::nameLetters:
        return QStringLiteral("nameLetters");
    case MenuBarStyle::iconOnly:
        return QStringLiteral("iconOnly");
    }
    // Reached by a value outside the enum, which has no text to store.
    return {};
}

std::optional<MenuBarStyle> menuBarStyleFromRaw(const QString &raw)
{
    return caseFromRaw(allMenuBarStyles(), menuBarStyleRawValue, raw);
}

QList<MenuBarStyle> allMenuBarStyles()
{
    return {MenuBarStyle::currentName, MenuBarStyle::indicators, MenuBarStyle::nameLetters, MenuBarStyle::iconOnly};
}

} // namespace vorlune::app
