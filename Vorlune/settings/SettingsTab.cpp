/*
 * Maps the settings tabs to their stored names, back again, and to their sidebar titles. Raw
 * values are the stored form, so changing one makes an already stored value unreadable, while a
 * title can change freely.
 */
#include "Vorlune/settings/SettingsTab.h"

#include "Vorlune/state/RawValues.h"

namespace vorlune::app {

QString settingsTabRawValue(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::desktops: return QStringLiteral("desktops");
    case SettingsTab::switching: return QStringLiteral("switching");
    case SettingsTab::voice: return QStringLiteral("voice");
    case SettingsTab::onScreen: return QStringLiteral("onScreen");
    case SettingsTab::automations: return QStringLiteral("automations");
    case SettingsTab::tracking: return QStringLiteral("tracking");
    case SettingsTab::general: return QStringLiteral("general");
    }
    // Reached by a number cast to the enumeration that matches no tab. Without a default label,
    // compilers can warn when a new tab is missing here.
    return {};
}

std::optional<SettingsTab> settingsTabFromRaw(const QString &raw)
{
    // Reuses the forward mapping, so there is no second table of strings to keep in step.
    return caseFromRaw(allSettingsTabs(), settingsTabRawValue, raw);
}

// Kept by hand: a new tab has to be added here too.
QList<SettingsTab> allSettingsTabs()
{
    return {SettingsTab::desktops, SettingsTab::switching,   SettingsTab::voice,  SettingsTab::onScreen,
            SettingsTab::automations, SettingsTab::tracking, SettingsTab::general};
}

QString settingsTabTitle(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::desktops: return QStringLiteral("Desktops");
    case SettingsTab::switching: return QStringLiteral("Switching");
    case SettingsTab::voice: return QStringLiteral("Voice");
    case SettingsTab::onScreen: return QStringLiteral("On Screen");
    case SettingsTab::automations: return QStringLiteral("Automations");
    case SettingsTab::tracking: return QStringLiteral("Time Tracking");
    case SettingsTab::general: return QStringLiteral("General");
    }
    return {};
}

} // namespace vorlune::app
