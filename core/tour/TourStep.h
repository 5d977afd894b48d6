#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace vorlune {

// The six steps of the guided tour, by their stored raw values.
enum class TourStep { openBoard = 0, switchFromBoard = 1, nameDesktop = 2, sayIt = 3, moveWindow = 4, done = 5 };

// The raw value plus one: what the user sees, 1 to 6.
int tourStepNumber(TourStep step);
QString tourStepTitle(TourStep step);
// None after the last step.
std::optional<TourStep> nextTourStep(TourStep step);
bool tourStepIsLast(TourStep step);
// Only 0 to 5 give a step.
std::optional<TourStep> tourStepFromRaw(int raw);
QList<TourStep> allTourSteps();

} // namespace vorlune
