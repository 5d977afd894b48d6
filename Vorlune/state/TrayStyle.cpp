/*
 * Converts tray styles to their stored text and back. Reading compares against the writer's text
 * for the listed cases, so a style missing from allTrayStyles() would be saved but not recognised
 * again.
 */
#include "Vorlune/state/TrayStyle.h"

#include "Vorlune/state/RawValues.h"

namespace vorlune::app {

QString trayStyleRawValue(TrayStyle value)
{
    switch (value) {
    case TrayStyle::currentName:
        return QStringLiteral("currentName");
    case TrayStyle::indicators:
        return QStringLiteral("indicators");
    case TrayStyle::nameLetters:
        return QStringLiteral("nameLetters");
    case TrayStyle::iconOnly:
        return QStringLiteral("iconOnly");
    }
    // A value outside the enum gives null text.
    return {};
}

std::optional<TrayStyle> trayStyleFromRaw(const QString &raw)
{
    return caseFromRaw(allTrayStyles(), trayStyleRawValue, raw);
}

QList<TrayStyle> allTrayStyles()
{
    return {TrayStyle::currentName, TrayStyle::indicators, TrayStyle::nameLetters, TrayStyle::iconOnly};
}

} // namespace vorlune::app
