#pragma once

#include "core/common/KeyCombination.h"

#include <QString>
#include <optional>

namespace vorlune::app {

class AppSettings;

// How a global shortcut's combination is kept beside the preferences: under
// "shortcut." + its name, so it survives restarts. A cleared name is kept too, so
// its default does not return.
namespace StoredShortcuts {

QString storageKey(const QString &name);
// The shortcut name a preference key stores; none for any other preference.
std::optional<QString> nameForStorageKey(const QString &key);

// None for a cleared name and for one never stored.
std::optional<KeyCombination> combination(const AppSettings &settings, const QString &name);
// No combination clears the name.
void store(AppSettings &settings, const QString &name, std::optional<KeyCombination> combination);

// When "desktop." + toKey has no combination and "desktop." + fromKey has one,
// stores it under toKey's name too; fromKey's name keeps its own.
void moveDesktopShortcut(AppSettings &settings, const QString &fromKey, const QString &toKey);

} // namespace StoredShortcuts

} // namespace vorlune::app
