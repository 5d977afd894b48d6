#pragma once

#include "core/spaces/SpaceProvider.h"
#include "core/switching/AsyncTask.h"
#include "core/switching/OverviewDriving.h"
#include "core/switching/DesktopOperationFailure.h"
#include "core/switching/OverviewSession.h"
#include "core/switching/ReorderOutcome.h"

#include <expected>
#include <functional>
#include <memory>

namespace vorlune {

// Puts one display's desktops into a desired order by dragging thumbnails in
// the desktop overview's bar, one planned move at a time, each confirmed by a
// fresh reading of the desktops before the next.
class SpaceReorderer {
public:
    explicit SpaceReorderer(std::shared_ptr<OverviewDriving> driver);
    SpaceReorderer(const SpaceReorderer &) = delete;
    SpaceReorderer &operator=(const SpaceReorderer &) = delete;

    // May be replaced at any time; each text goes to the value held at that moment.
    std::function<void(const QString &)> onProgress;

    // Fails only before the overview opens (its checks, the first reading of the
    // desktops, or opening); later trouble ends the run with a reason in the
    // outcome. `provider` and this reorderer must outlive the run.
    AsyncTask<std::expected<ReorderOutcome, DesktopOperationFailure>>
    reorderDisplay(DisplayId display, QList<SpaceId> desired, SpaceProvider &provider);

    OverviewSession &session() { return m_session; }

private:
    AsyncTask<std::optional<QString>> moveThumbnail(ReorderMove move, QRectF displayFrame, int expectedCount);

    std::shared_ptr<OverviewDriving> m_driver;
    OverviewSession m_session;
};

} // namespace vorlune
