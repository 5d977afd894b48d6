#pragma once

#include "core/automations/Automation.h"
#include "core/automations/DefaultApplications.h"

namespace vorlune {

// Ready-made automations for one desktop; storing them is the caller's business.
namespace AutomationPresets {

// One ready-made automation, and what it needs that this computer lacks, as advice
// to the user; the actions for missing applications are left out.
struct Preset {
    Automation automation;
    QStringList missing;

    bool operator==(const Preset &) const = default;
};

// Focus (on arrival: the terminal and a "Focus" session), Meeting (on demand: the web
// browser and the text editor) and Break (on demand: a pomodoro), each with a fresh id.
QList<Preset> forDesktop(const QString &spaceKey, const DefaultApplications &applications);
// The same with this computer's applications, without the advice.
QList<Automation> all(const QString &spaceKey);

} // namespace AutomationPresets

} // namespace vorlune
