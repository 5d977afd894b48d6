#include "core/switching/OverviewSession.h"

#include "core/switching/OverviewTexts.h"
#include "core/switching/OverviewTiming.h"

namespace vorlune {

namespace timing = OverviewTiming;

OverviewSession::OverviewSession(std::shared_ptr<OverviewDriving> driver)
    : m_driver(std::move(driver))
{
}

bool OverviewSession::isBarReady(const std::optional<QList<SpacesBarButton>> &buttons,
                                       const QRectF &displayFrame)
{
    if (!buttons || buttons->isEmpty())
        return false;
    const QRectF &first = buttons->first().frame;
    return first.height() > 26.0 && first.top() >= displayFrame.top() - 1.0;
}

AsyncTask<std::expected<void, SpaceReorderError>> OverviewSession::openOnDisplayFrame(QRectF displayFrame,
                                                                                          int expectedButtonCount)
{
    if (onProgress)
        onProgress(overviewtext::opening);
    m_driver->openOverview();

    if (!m_driver->isOverviewOpen()) {
        // Counting in steps of the poll interval gives up after exactly 30 pauses.
        double waited = 0;
        for (;;) {
            co_await m_driver->pauseSeconds(timing::pollInterval);
            if (m_driver->isOverviewOpen())
                break;
            waited += timing::pollInterval;
            if (waited >= timing::openTimeout)
                co_return std::unexpected(SpaceReorderError::Kind::overviewDidNotOpen);
        }
    }
    co_await m_driver->pauseSeconds(timing::openSettle);

    // The bar slides in only while the pointer hovers at the top edge; each pass
    // approaches from below and stops a little lower than the last.
    const double midX = displayFrame.center().x();
    const double top = displayFrame.top();
    for (int pass = 0; pass < timing::revealPasses; ++pass) {
        const double offset = 20.0 + 8.0 * pass;
        m_driver->moveMouseTo(QPointF(midX, top + 200.0));
        co_await m_driver->pauseSeconds(timing::revealHoverPause);
        m_driver->moveMouseTo(QPointF(midX, top + offset));
        co_await m_driver->pauseSeconds(timing::revealApproachPause);
        m_driver->moveMouseTo(QPointF(midX + 4.0, top + offset + 2.0));
        co_await m_driver->pauseSeconds(timing::revealSettle);

        const std::optional<QList<SpacesBarButton>> buttons = m_driver->spacesBarButtonsOnDisplayFrame(displayFrame);
        if (isBarReady(buttons, displayFrame) && buttons->size() == expectedButtonCount)
            co_return {};
        if (!m_driver->isOverviewOpen())
            co_return std::unexpected(SpaceReorderError::Kind::overviewDidNotOpen);
    }

    co_await close();
    co_return std::unexpected(SpaceReorderError::Kind::spacesBarNotFound);
}

AsyncTask<void> OverviewSession::close()
{
    // At most two Escapes, and none once the overview is closed: an Escape that
    // finds no overview lands in whatever program has the focus.
    for (int escape = 0; escape < 2; ++escape) {
        if (!m_driver->isOverviewOpen())
            break;
        m_driver->closeOverview();
        double waited = 0;
        while (m_driver->isOverviewOpen() && waited < timing::closeTimeout) {
            co_await m_driver->pauseSeconds(timing::pollInterval);
            waited += timing::pollInterval;
        }
    }
    co_await m_driver->pauseSeconds(timing::closeSettle);
}

} // namespace vorlune
