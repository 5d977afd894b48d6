#pragma once

#include <QString>
#include <array>
#include <optional>

namespace vorlune {

// When an automation runs by itself. The declaration order is the order the
// editor's picker lists them in.
enum class AutomationTrigger { onEnter, onExit, onClick };

inline constexpr std::array<AutomationTrigger, 3> allAutomationTriggers{
    AutomationTrigger::onEnter, AutomationTrigger::onExit, AutomationTrigger::onClick};

QString rawValue(AutomationTrigger trigger);
// Exact letter case only; any other text gives no trigger.
std::optional<AutomationTrigger> automationTriggerFromRaw(const QString &raw);
QString label(AutomationTrigger trigger);
QString explanation(AutomationTrigger trigger);

} // namespace vorlune
