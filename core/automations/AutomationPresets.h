#pragma once

#include "core/automations/Automation.h"

namespace vorlune {

// Ready-made automations for one desktop; storing them is the caller's business.
namespace AutomationPresets {

// Focus (on arrival), Meeting and Break (on demand), each with a fresh id.
QList<Automation> all(const QString &spaceKey);

} // namespace AutomationPresets

} // namespace vorlune
