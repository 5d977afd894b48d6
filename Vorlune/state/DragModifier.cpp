#include "Vorlune/state/DragModifier.h"

#include "Vorlune/state/RawValues.h"

namespace vorlune::app {

QString dragModifierRawValue(DragModifier value)
{
    switch (value) {
    case DragModifier::option:
        return QStringLiteral("option");
    case DragModifier::shift:
        return QStringLiteral("shift");
    case DragModifier::control:
        return QStringLiteral("control");
    }
    return {};
}

std::optional<DragModifier> dragModifierFromRaw(const QString &raw)
{
    return caseFromRaw(allDragModifiers(), dragModifierRawValue, raw);
}

QList<DragModifier> allDragModifiers()
{
    return {DragModifier::option, DragModifier::shift, DragModifier::control};
}

} // namespace vorlune::app
