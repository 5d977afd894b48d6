#pragma once

#include "core/tour/TourStep.h"

#include <QtGlobal>
#include <set>

namespace vorlune {

// Where the user is in the tour. Only the step is kept between launches, as
// "tour.step": 0 when no tour is under way, else the step's number.
struct TourProgress {
    TourStep step = TourStep::openBoard;
    bool isFinished = false;
    // Skipped by the user or by a blocker; kept in memory only.
    std::set<TourStep> skipped;

    bool operator==(const TourProgress &) const = default;

    // To the next step, or finished after the last; a finished progress stays as it is.
    void advance();
    // Records the current step as skipped, then advances; a finished progress stays as it is.
    void skip();
    void finish() { isFinished = true; }
    void reset() { *this = TourProgress(); }

    qint64 savedStep() const;
    // 2 to 6 resume at that step; anything else starts at the first. Never finished, nothing skipped.
    static TourProgress fromSavedStep(qint64 saved);
};

} // namespace vorlune
