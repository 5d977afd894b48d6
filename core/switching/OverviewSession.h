#pragma once

#include "core/switching/AsyncTask.h"
#include "core/switching/OverviewDriving.h"
#include "core/switching/SpaceReorderError.h"

#include <expected>
#include <functional>
#include <memory>

namespace vorlune {

// Opens the desktop overview so that one display's bar shows its thumbnails,
// and closes it again. Knows nothing of desktops: its caller gives the display
// frame and how many thumbnails to expect. Keeps no state between calls.
class OverviewSession {
public:
    explicit OverviewSession(std::shared_ptr<OverviewDriving> driver);

    // Read once, when opening starts.
    std::function<void(const QString &)> onProgress;

    // On success the bar of that display shows exactly `expectedButtonCount`
    // thumbnails and the pointer rests near the display's top edge.
    AsyncTask<std::expected<void, SpaceReorderError>> openOnDisplayFrame(QRectF displayFrame,
                                                                         int expectedButtonCount);
    // Never fails; afterwards the overview is closed as far as the waits allowed.
    AsyncTask<void> close();

    // The bar is taken as revealed when its first thumbnail is full height and
    // not above the display.
    static bool isBarReady(const std::optional<QList<SpacesBarButton>> &buttons, const QRectF &displayFrame);

private:
    std::shared_ptr<OverviewDriving> m_driver;
};

} // namespace vorlune
