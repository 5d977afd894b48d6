/*
 * Names, numbers and orders the tour's steps, relying on raw values that run from 0 to 5 without a
 * gap. The step after another is found by adding one and passing the sum through the same range
 * check that stored numbers can use.
 */
#include "core/tour/TourStep.h"

namespace vorlune {

int tourStepNumber(TourStep step)
{
    return int(step) + 1;
}

QString tourStepTitle(TourStep step)
{
    switch (step) {
    case TourStep::openBoard:
        return QStringLiteral("Open the Board");
    case TourStep::switchFromBoard:
        return QStringLiteral("Switch from the Board");
    case TourStep::nameDesktop:
        return QStringLiteral("Name a desktop");
    case TourStep::sayIt:
        return QStringLiteral("Say it");
    case TourStep::moveWindow:
        return QStringLiteral("Move a window");
    case TourStep::done:
        return QStringLiteral("That is the habit");
    }
    return {};
}

std::optional<TourStep> nextTourStep(TourStep step)
{
    // For done this asks for raw 6, which the range check turns into no step, so the end needs no
    // case of its own.
    return tourStepFromRaw(int(step) + 1);
}

bool tourStepIsLast(TourStep step)
{
    return step == TourStep::done;
}

std::optional<TourStep> tourStepFromRaw(int raw)
{
    // The cast below would accept other numbers too, so the bounds come first.
    if (raw < int(TourStep::openBoard) || raw > int(TourStep::done))
        return std::nullopt;
    return TourStep(raw);
}

QList<TourStep> allTourSteps()
{
    return {TourStep::openBoard, TourStep::switchFromBoard, TourStep::nameDesktop,
            TourStep::sayIt,     TourStep::moveWindow,      TourStep::done};
}

} // namespace vorlune
