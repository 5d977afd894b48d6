/*
 * Moves the tour forward and reduces it to one saved number, in which a finished tour is 0.
 */
#include "core/tour/TourProgress.h"

namespace vorlune {

void TourProgress::advance()
{
    if (isFinished)
        return;
    if (const auto next = nextTourStep(step))
        step = *next;
    else
        isFinished = true;
}

void TourProgress::skip()
{
    if (isFinished)
        return;
    // Recorded before advancing, which changes the step.
    skipped.insert(step);
    advance();
}

qint64 TourProgress::savedStep() const
{
    return isFinished ? 0 : tourStepNumber(step);
}

TourProgress TourProgress::fromSavedStep(qint64 saved)
{
    TourProgress progress;
    // Saved numbers are one above the raw value: 4 becomes raw 3, sayIt.
    if (saved >= 2 && saved <= 6)
        progress.step = TourStep(int(saved - 1));
    return progress;
}

} // namespace vorlune
