#pragma once

#include "core/spaces/SpaceProvider.h"
#include "core/switching/OverviewDriving.h"
#include "core/switching/DesktopOperationFailure.h"

#include <expected>

namespace vorlune {

// The checks the desktop remover and the space reorderer make, in the same order,
// before the desktop overview opens, and what they found.
struct OverviewPreflight {
    QRectF displayFrame; // used for the whole run
    DisplaySpaces spaces;

    static std::expected<OverviewPreflight, DesktopOperationFailure>
    run(OverviewDriving &driver, const DisplayId &display, SpaceProvider &provider);
};

// The ids of a display's desktops, all kinds, in their order; none when the
// snapshot cannot be read or lacks the display.
std::optional<QList<SpaceId>> spaceIdsOnDisplay(SpaceProvider &provider, const DisplayId &display);

} // namespace vorlune
