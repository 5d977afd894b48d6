#pragma once

#include "core/common/KeyCombination.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace vorlune::app {

// The names under which global shortcuts are stored and listened to.
namespace ShortcutName {
inline const QString voiceListen = QStringLiteral("voiceListen");
inline const QString quickSwitcher = QStringLiteral("quickSwitcher");
inline const QString jumpBack = QStringLiteral("jumpBack");
inline const QString notesToggleDock = QStringLiteral("notesToggleDock");
inline const QString notesShow = QStringLiteral("notesShow");

// The five shortcuts with fixed purposes, in the order above.
QStringList fixed();
// Ctrl+Alt+Space, Alt+1, Shift+Super+W; the others have none.
std::optional<KeyCombination> defaultCombination(const QString &name);
} // namespace ShortcutName

// "desktop." + the desktop key: a linked pair shares its link key, so one shortcut.
QString desktopShortcutName(const QString &desktopKey);
QStringList desktopShortcutNames(const QStringList &desktopKeys);

} // namespace vorlune::app
