#pragma once

#include "core/tour/TourEnvironment.h"
#include "core/tour/TourStep.h"

#include <QString>
#include <optional>

namespace vorlune {

struct TourProgress;

// Why the current step cannot be done now. Some skip the step after saying so;
// the others wait, with a prompt, until what is missing arrives. Never stored.
enum class TourBlocker { oneDesktop, voicePermissions, accessibility, dragToMoveOff, dragToMoveUnavailable };

bool tourBlockerSkipsStep(TourBlocker blocker);
QString tourBlockerMessage(TourBlocker blocker);

// The blocker of a step in an environment; none when the step can be done.
std::optional<TourBlocker> tourBlocker(TourStep step, const TourEnvironment &environment);
// The blocker of the progress's current step; being finished or skipping plays no part.
std::optional<TourBlocker> tourBlocker(const TourProgress &progress, const TourEnvironment &environment);

} // namespace vorlune
