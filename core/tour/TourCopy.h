#pragma once

#include "core/tour/TourFragment.h"
#include "core/tour/TourKeys.h"
#include "core/tour/TourStep.h"

#include <QList>
#include <QString>

namespace vorlune {

// The one-sentence instruction of every tour step, naming the user's own keys.
namespace TourCopy {

QList<TourFragment> fragments(TourStep step, const TourKeys &keys);
// Every fragment's string, text and key names alike, joined by one space.
QString plainText(TourStep step, const TourKeys &keys);

} // namespace TourCopy

} // namespace vorlune
