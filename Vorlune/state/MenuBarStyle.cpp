#include "Vorlune/state/MenuBarStyle.h"

#include "Vorlune/state/RawValueTable.h"

namespace vorlune::app {

namespace {
constexpr RawValueTable<MenuBarStyle, 4> rawValues{{
    {MenuBarStyle::currentName, u"currentName"},
    {MenuBarStyle::indicators, u"indicators"},
    {MenuBarStyle::nameLetters, u"nameLetters"},
    {MenuBarStyle::iconOnly, u"iconOnly"},
}};
} // namespace

QString menuBarStyleRawValue(MenuBarStyle value)
{
    return rawValueIn(rawValues, value);
}

std::optional<MenuBarStyle> menuBarStyleFromRaw(const QString &raw)
{
    return caseFromRaw(rawValues, raw);
}

QList<MenuBarStyle> allMenuBarStyles()
{
    return allCases(rawValues);
}

} // namespace vorlune::app
