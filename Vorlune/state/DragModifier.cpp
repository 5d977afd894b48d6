/*
 * Translates a drag modifier to its stored text, its flag and its displayed name. Reading stored
 * text back compares it with what the writer gives for each listed case, so a case left out of
 * allDragModifiers() could be saved but not restored.
 */
#include "Vorlune/state/DragModifier.h"

#include "Vorlune/state/RawValues.h"
#include "core/common/KeyNames.h"
#include "core/common/ModifierFlags.h"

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

quint32 dragModifierFlag(DragModifier value)
{
    switch (value) {
    case DragModifier::option:
        return modifier::option;
    case DragModifier::shift:
        return modifier::shift;
    case DragModifier::control:
        return modifier::control;
    }
    // A value outside the enum gets option, so dragModifierName() still has a key to name.
    return modifier::option;
}

QString dragModifierName(DragModifier value)
{
    return KeyNames::ofModifiers(dragModifierFlag(value)).value(0);
}

} // namespace vorlune::app
