/*
 * Gives each trigger its raw text, label and explanation, and turns raw text back into a trigger
 * by comparing it with what rawValue() returns, so both directions share one spelling.
 */
#include "core/automations/AutomationTrigger.h"

namespace vorlune {

QString rawValue(AutomationTrigger trigger)
{
    switch (trigger) {
    case AutomationTrigger::onEnter: return QStringLiteral("onEnter");
    case AutomationTrigger::onExit: return QStringLiteral("onExit");
    case AutomationTrigger::onClick: return QStringLiteral("onClick");
    }
    return {};
}

std::optional<AutomationTrigger> automationTriggerFromRaw(const QString &raw)
{
    // A trigger left out of allAutomationTriggers would not be found here even if rawValue() knew
    // it. For "onExit" the first comparison fails and the second returns the trigger; "onexit"
    // fails all three.
    for (const AutomationTrigger trigger : allAutomationTriggers) {
        if (rawValue(trigger) == raw)
            return trigger;
    }
    return std::nullopt;
}

QString label(AutomationTrigger trigger)
{
    switch (trigger) {
    case AutomationTrigger::onEnter: return QStringLiteral("On Enter");
    case AutomationTrigger::onExit: return QStringLiteral("On Exit");
    case AutomationTrigger::onClick: return QStringLiteral("On Click");
    }
    return {};
}

QString explanation(AutomationTrigger trigger)
{
    switch (trigger) {
    case AutomationTrigger::onEnter: return QStringLiteral("Runs when you arrive at this desktop.");
    case AutomationTrigger::onExit: return QStringLiteral("Runs when you leave this desktop.");
    case AutomationTrigger::onClick:
        return QStringLiteral("Runs only when you press its play button or its shortcut.");
    }
    return {};
}

} // namespace vorlune
