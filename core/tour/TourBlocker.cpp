/*
 * Decides whether a tour step can be done in the given environment and, if not, which single
 * reason to give. The first check that fails comes out as a blocker, and that blocker then selects
 * both its message and whether the step is passed over or waits. No state is kept between calls,
 * so an answer is only as fresh as the environment handed in.
 */
#include "core/tour/TourBlocker.h"

#include "core/tour/TourProgress.h"

namespace vorlune {

// The blockers that skip are the ones whose message below ends in "Skipping this step."; change
// the two together.
bool tourBlockerSkipsStep(TourBlocker blocker)
{
    switch (blocker) {
    case TourBlocker::oneDesktop:
    case TourBlocker::dragToMoveOff:
    case TourBlocker::dragToMoveUnavailable:
        return true;
    case TourBlocker::voicePermissions:
    case TourBlocker::accessibility:
        return false;
    }
    return false;
}

QString tourBlockerMessage(TourBlocker blocker)
{
    switch (blocker) {
    case TourBlocker::oneDesktop:
        return QStringLiteral("This display has one desktop, so there is nothing to switch to. Skipping this step.");
    case TourBlocker::voicePermissions:
        return QStringLiteral("Saying a name needs the speech model and a microphone.");
    case TourBlocker::accessibility:
        return QStringLiteral("Moving windows needs the XTest and XInput2 extensions of the X server.");
    case TourBlocker::dragToMoveOff:
        return QStringLiteral("Drag to move is off in Settings, Switching. Skipping this step.");
    case TourBlocker::dragToMoveUnavailable:
        return QStringLiteral("This Vorlune cannot carry windows to another desktop by dragging yet. Skipping this step.");
    }
    return {};
}

std::optional<TourBlocker> tourBlocker(TourStep step, const TourEnvironment &environment)
{
    switch (step) {
    case TourStep::switchFromBoard:
        // A switch needs somewhere to go: 2 desktops open the step, while 1, or the default 0,
        // blocks it.
        if (environment.desktopsOnCursorDisplay < 2)
            return TourBlocker::oneDesktop;
        return std::nullopt;
    case TourStep::sayIt:
        // Either one lacking gives the same blocker, which is why its message names both.
        if (!environment.microphoneGranted || !environment.speechGranted)
            return TourBlocker::voicePermissions;
        return std::nullopt;
    case TourStep::moveWindow:
        // What cannot be done at all is said before a setting, and a setting before a capability.
        if (!environment.dragToMoveAvailable)
            return TourBlocker::dragToMoveUnavailable;
        // Both drag blockers skip the step while the last one waits, so a user with dragging off
        // and no XTest is moved on rather than held here.
        if (!environment.dragToMoveEnabled)
            return TourBlocker::dragToMoveOff;
        if (!environment.accessibilityGranted)
            return TourBlocker::accessibility;
        return std::nullopt;
    case TourStep::openBoard:
    case TourStep::nameDesktop:
    case TourStep::done:
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<TourBlocker> tourBlocker(const TourProgress &progress, const TourEnvironment &environment)
{
    return tourBlocker(progress.step, environment);
}

} // namespace vorlune
