#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace vorlune::app {

// Stored by its raw value, which is the case name; the modifier held to carry a window to another desktop.
enum class DragModifier { option, shift, control };

QString dragModifierRawValue(DragModifier value);
// Only an exact, case-sensitive raw value gives a case.
std::optional<DragModifier> dragModifierFromRaw(const QString &raw);
QList<DragModifier> allDragModifiers();
// The key's flag among the modifier flags (core/common/ModifierFlags.h).
quint32 dragModifierFlag(DragModifier value);
// "Alt", "Shift", "Ctrl": the key's name (KeyNames).
QString dragModifierName(DragModifier value);

} // namespace vorlune::app
