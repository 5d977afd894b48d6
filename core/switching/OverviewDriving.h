#pragma once

#include "core/switching/AsyncTask.h"
#include "core/switching/SpacesBarButton.h"
#include "core/switching/SwitchError.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <optional>

namespace vorlune {

// Everything the desktop overview's automation does to the screen goes through
// this seam. Frames and points are global screen coordinates with y growing
// downwards. No operation fails loudly: what cannot be found is none, false or
// an empty list, and the callers turn that into their own reasons. Used from the
// main thread only.
class OverviewDriving {
public:
    virtual ~OverviewDriving() = default;

    // Synthetic input (XTest) is allowed: the overview can be driven at all.
    virtual bool canSynthesizeInput() = 0;
    // Whether the window manager rearranges desktops by recent use.
    virtual bool mruSpacesEnabled() = 0;
    virtual std::optional<SwitchError> blockingReason() = 0;
    virtual bool isOverviewOpen() = 0;
    virtual std::optional<QRectF> displayFrameForDisplayUuid(const QString &uuid) = 0;
    virtual void openOverview() = 0;
    virtual void closeOverview() = 0;
    // The bar's desktop buttons, left to right; none when the overview or that
    // display's bar is not showing.
    virtual std::optional<QList<SpacesBarButton>> spacesBarButtonsOnDisplayFrame(const QRectF &displayFrame) = 0;
    // Acts only when the button at `index` still carries `expectedTitle`; true when
    // the overview accepted the request. It does not wait for the desktop to go.
    virtual bool removeDesktopAt(int index, const QString &expectedTitle, const QRectF &displayFrame) = 0;
    virtual void moveMouseTo(QPointF point) = 0;
    virtual void mouseDownAt(QPointF point) = 0;
    virtual void mouseDragTo(QPointF point) = 0;
    virtual void mouseUpAt(QPointF point) = 0;
    virtual QPointF pointerLocation() = 0;
    virtual void warpPointerTo(QPointF point) = 0;
    // Suspends the caller without blocking the main thread; a negative or NaN
    // duration counts as zero.
    virtual AsyncTask<void> pauseSeconds(double seconds) = 0;
};

} // namespace vorlune
