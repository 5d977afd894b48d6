#include "Vorlune/state/DragModifier.h"

#include "Vorlune/state/RawValueTable.h"

namespace vorlune::app {

namespace {
constexpr RawValueTable<DragModifier, 3> rawValues{{
    {DragModifier::option, u"option"},
    {DragModifier::shift, u"shift"},
    {DragModifier::control, u"control"},
}};
} // namespace

QString dragModifierRawValue(DragModifier value)
{
    return rawValueIn(rawValues, value);
}

std::optional<DragModifier> dragModifierFromRaw(const QString &raw)
{
    return caseFromRaw(rawValues, raw);
}

QList<DragModifier> allDragModifiers()
{
    return allCases(rawValues);
}

} // namespace vorlune::app
