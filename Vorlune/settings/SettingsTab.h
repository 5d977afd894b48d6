#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace vorlune::app {

// The panes of the settings window, stored and compared by their raw value.
enum class SettingsTab { desktops, switching, voice, onScreen, automations, tracking, general };

QString settingsTabRawValue(SettingsTab tab);
// Only an exact raw value gives a tab.
std::optional<SettingsTab> settingsTabFromRaw(const QString &raw);
QList<SettingsTab> allSettingsTabs();
// The sidebar's title of the pane: "Desktops", "Time Tracking", …
QString settingsTabTitle(SettingsTab tab);

} // namespace vorlune::app
