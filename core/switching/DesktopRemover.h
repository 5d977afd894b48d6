#pragma once

#include "core/spaces/SpaceProvider.h"
#include "core/switching/AsyncTask.h"
#include "core/switching/OverviewDriving.h"
#include "core/switching/DesktopOperationFailure.h"
#include "core/switching/OverviewSession.h"
#include "core/switching/RemoveOutcome.h"

#include <expected>
#include <functional>
#include <memory>

namespace vorlune {

// Deletes ordinary desktops of one display through the desktop overview: one
// thumbnail's remove action at a time, each confirmed by a fresh reading of the
// desktops. It never touches names or records; callers do that for the ids the
// outcome reports as removed.
class DesktopRemover {
public:
    explicit DesktopRemover(std::shared_ptr<OverviewDriving> driver);
    DesktopRemover(const DesktopRemover &) = delete;
    DesktopRemover &operator=(const DesktopRemover &) = delete;

    // May be replaced at any time; each text goes to the value held at that moment.
    std::function<void(const QString &)> onProgress;
    // Asked right before each desktop's turn, so it reads the desktop as it is
    // then: true leaves that desktop in place (the outcome's keptIds). None:
    // every desktop asked for goes.
    std::function<bool(SpaceId)> keepsDesktop;

    // Fails only before the overview opens (its checks, the first reading of the
    // desktops, or opening); later trouble ends the run with a reason in the
    // outcome. `provider` and this remover must outlive the run.
    AsyncTask<std::expected<RemoveOutcome, DesktopOperationFailure>>
    removeDesktops(QList<SpaceId> ids, DisplayId display, SpaceProvider &provider);
    AsyncTask<std::expected<RemoveOutcome, DesktopOperationFailure>>
    removeDesktop(SpaceId id, DisplayId display, SpaceProvider &provider);

    OverviewSession &session() { return m_session; }

private:
    std::optional<QString> removeOne(const QRectF &displayFrame, SpaceId id, const DisplayId &display,
                                     SpaceProvider &provider);

    std::shared_ptr<OverviewDriving> m_driver;
    OverviewSession m_session;
};

} // namespace vorlune
