/*
 * Reorders one display's desktops by synthesising mouse drags on the overview's thumbnails. A
 * preflight supplies the display's frame and current order, from which a list of single moves is
 * planned. The overview is then opened, and each move is dragged and checked against a fresh
 * reading before the next begins. The first failure stops the moves, but closing the overview,
 * restoring the pointer and taking the final reading still follow. Both coroutines share the
 * driver, and the drag code reports whether the gesture could be made, not whether the desktop
 * moved.
 */
#include "core/switching/SpaceReorderer.h"

#include "core/switching/OverviewPreflight.h"
#include "core/switching/OverviewTexts.h"
#include "core/switching/OverviewTiming.h"

#include <cmath>

namespace vorlune {

namespace text = overviewtext;
namespace timing = OverviewTiming;

namespace {

// Settings of this procedure alone: how far the destination may drift during the
// glide before the drop is corrected, and in how many steps.
constexpr double correctionThreshold = 4.0;
// The glide correction is spread over this many drags, one drag interval apart.
constexpr int correctionSteps = 10;

} // namespace

// The session is built from the member because the parameter has already been moved from; this
// relies on m_driver being declared before m_session.
SpaceReorderer::SpaceReorderer(std::shared_ptr<OverviewDriving> driver)
    : m_driver(std::move(driver)), m_session(m_driver)
{
}

AsyncTask<std::expected<ReorderOutcome, DesktopOperationFailure>>
SpaceReorderer::reorderDisplay(DisplayId display, QList<SpaceId> desired, SpaceProvider &provider)
{
    std::expected<OverviewPreflight, DesktopOperationFailure> preflight =
        OverviewPreflight::run(*m_driver, display, provider);
    if (!preflight)
        co_return std::unexpected(preflight.error());
    const QRectF frame = preflight->displayFrame;

    QList<SpaceId> current;
    for (const Space &space : preflight->spaces.spaces)
        current.append(space.id);
    const QList<SpaceId> target = ReorderPlan::normalizedOrder(current, desired);
    const QList<ReorderMove> planned = ReorderPlan::moves(current, desired);
    // Nothing to move counts as success with zero moves, and neither the overview nor the pointer
    // is touched.
    if (planned.isEmpty())
        co_return ReorderOutcome{{}, 0, current, true, std::nullopt};

    // Read before the overview opens, so the pointer can be put back both when opening fails and
    // after the run.
    const QPointF savedPointer = m_driver->pointerLocation();
    // The session is a member, so it cannot outlive the reorderer it reports to.
    m_session.onProgress = [this](const QString &progress) {
        if (onProgress)
            onProgress(progress);
    };
    const std::expected<void, SpaceReorderError> opened =
        co_await m_session.openOnDisplayFrame(frame, int(current.size()));
    if (!opened) {
        m_driver->warpPointerTo(savedPointer);
        co_return std::unexpected(opened.error());
    }

    QList<SpaceId> working = current;
    int performed = 0;
    std::optional<QString> reason;
    const qsizetype count = planned.size();
    // k counts from 1 because it doubles as the progress number and as the count of confirmed
    // moves.
    for (qsizetype k = 1; k <= count; ++k) {
        const ReorderMove move = planned[k - 1];
        if (onProgress)
            onProgress(text::movingCounted(k, count));
        // Worked out from the last confirmed order, since a move's indexes refer to the list as
        // the earlier moves left it.
        const QList<SpaceId> expected = ReorderPlan::apply(move, working);
        reason = co_await moveThumbnail(move, frame, int(working.size()));
        if (reason)
            break;
        co_await m_driver->pauseSeconds(timing::verifySettle);
        const std::optional<QList<SpaceId>> observed = spaceIdsOnDisplay(provider, display);
        if (!observed || *observed != expected) {
            // Indexes are zero-based and the text counts from one: a move from 0 to 2 is reported
            // as 1 to 3. If the reading failed, working keeps the last confirmed order.
            reason = text::didNotMove(move.from + 1, move.to + 1);
            if (observed)
                working = *observed;
            break;
        }
        working = *observed;
        performed = int(k);
    }

    // Success and a broken-off run both arrive here, so the overview is closed and the pointer
    // restored either way.
    co_await m_session.close();
    m_driver->warpPointerTo(savedPointer);

    // Read again after closing; the last known order stands in if that fails. Whether the target
    // was reached is judged from this order alone, even when a reason is set.
    const std::optional<QList<SpaceId>> finalIds = spaceIdsOnDisplay(provider, display);
    const QList<SpaceId> finalOrder = finalIds ? *finalIds : working;
    co_return ReorderOutcome{planned, performed, finalOrder, finalOrder == target, reason};
}

// Returns a reason when the gesture could not be carried through. An empty result means the button
// was released, and the caller must still check the order. Once the button is down, each return is
// preceded by a mouseUpAt, or the drag would stay held.
AsyncTask<std::optional<QString>> SpaceReorderer::moveThumbnail(ReorderMove move, QRectF displayFrame,
                                                                int expectedCount)
{
    const double s = move.from < move.to ? 1.0 : -1.0;

    // Before any event: a press that lands outside the overview would reach
    // whatever program is under the pointer.
    std::optional<QList<SpacesBarButton>> buttons = m_driver->spacesBarButtonsOnDisplayFrame(displayFrame);
    // The non-zero expected count and the equal size come before first(), so an empty bar is never
    // indexed.
    const bool showing = m_driver->isOverviewOpen() && buttons && expectedCount != 0
        && buttons->size() == expectedCount && buttons->first().frame.height() > 26.0 && move.from >= 0
        && move.from < buttons->size() && move.to >= 0 && move.to < buttons->size()
        && buttons->first().frame.top() >= displayFrame.top() - 1.0;
    if (!showing)
        co_return text::stoppedShowingThumbnails;

    const QPointF start = (*buttons)[move.from].frame.center();
    m_driver->moveMouseTo(start);
    co_await m_driver->pauseSeconds(timing::pressHoverPause);
    // The overview may have closed during the hover pause, so it is tested once more right before
    // the press.
    if (!m_driver->isOverviewOpen())
        co_return text::stoppedShowingThumbnails;
    m_driver->mouseDownAt(start);
    co_await m_driver->pauseSeconds(timing::pressHold);

    for (int k = 1; k <= timing::nudgeSteps; ++k) {
        m_driver->mouseDragTo(QPointF(start.x() + timing::nudgeDistance * k * s, start.y()));
        co_await m_driver->pauseSeconds(timing::dragStepInterval);
    }
    const double nudgeEnd = start.x() + timing::nudgeDistance * timing::nudgeSteps * s;

    // Frames are read again with the thumbnail already in hand, so the glide aims at the
    // destination's present place.
    buttons = m_driver->spacesBarButtonsOnDisplayFrame(displayFrame);
    if (!buttons || buttons->size() != expectedCount) {
        m_driver->mouseUpAt(QPointF(nudgeEnd, start.y()));
        co_return text::closedWhileMoving;
    }

    // The glide ends past the destination's centre so the bar makes room for the
    // thumbnail on the far side of it.
    const QPointF destination = (*buttons)[move.to].frame.center();
    const double glideEnd = destination.x() + timing::dragOvershoot * s;
    for (int i = 1; i <= timing::dragSteps; ++i) {
        // The division is done in double; the last step gives exactly 1, so the drag ends on
        // glideEnd.
        const double fraction = double(i) / timing::dragSteps;
        m_driver->mouseDragTo(QPointF(nudgeEnd + (glideEnd - nudgeEnd) * fraction,
                                      start.y() + (destination.y() - start.y()) * fraction));
        co_await m_driver->pauseSeconds(timing::dragStepInterval);
    }
    co_await m_driver->pauseSeconds(timing::dropSettle);

    buttons = m_driver->spacesBarButtonsOnDisplayFrame(displayFrame);
    if (!buttons || buttons->size() != expectedCount || move.to >= expectedCount) {
        m_driver->mouseUpAt(QPointF(glideEnd, destination.y()));
        co_return std::nullopt;
    }

    const QPointF settled = (*buttons)[move.to].frame.center();
    // Both ends include the same overshoot, so the correction equals the drift: a centre going
    // from 500 to 512 adds 12, in ten drags of 1.2. A drift of exactly 4 is left alone.
    if (std::fabs(settled.x() - destination.x()) > correctionThreshold) {
        const double correctedEnd = settled.x() + timing::dragOvershoot * s;
        for (int j = 1; j <= correctionSteps; ++j) {
            const double fraction = double(j) / correctionSteps;
            m_driver->mouseDragTo(QPointF(glideEnd + (correctedEnd - glideEnd) * fraction, settled.y()));
            co_await m_driver->pauseSeconds(timing::dragStepInterval);
        }
        co_await m_driver->pauseSeconds(timing::dropSettle);
        m_driver->mouseUpAt(QPointF(correctedEnd, settled.y()));
    } else {
        m_driver->mouseUpAt(QPointF(glideEnd, destination.y()));
    }
    co_return std::nullopt;
}

} // namespace vorlune
