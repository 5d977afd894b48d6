#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace vorlune {

// The names Vorlune shows for keys, wherever it shows them (shortcut descriptions,
// the Board's chords, the drag modifier, the tour): the one table of them. A key
// not named here shows the name the platform gives it.
namespace KeyNames {

inline const QString space = QStringLiteral("Space");
inline const QString returnKey = QStringLiteral("Return");

// The names Linux keyboards give the modifiers set in `modifiers` (the flags of
// ModifierFlags.h), in the order Ctrl, Alt, Shift, Super, Fn.
QStringList ofModifiers(quint32 modifiers);

} // namespace KeyNames

} // namespace vorlune
