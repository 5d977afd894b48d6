#include "Vorlune/state/DragModifier.h"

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
    for (const DragModifier value : allDragModifiers()) {
        if (dragModifierRawValue(value) == raw)
            return value;
    }
    return std::nullopt;
}

QList<DragModifier> allDragModifiers()
{
    return {DragModifier::option, DragModifier::shift, DragModifier::control};
}

} // namespace vorlune::app
