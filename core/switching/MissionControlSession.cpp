#include "core/switching/MissionControlSession.h"

#include "core/switching/MissionControlTexts.h"
#include "core/switching/MissionControlTiming.h"

namespace vorlune {

namespace timing = MissionControlTiming;

MissionControlSession::MissionControlSession(std::shared_ptr<MissionControlDriving> driver)
    : m_driver(std::move(driver))
{
}

bool MissionControlSession::isBarReady(const std::optional<QList<SpacesBarButton>> &buttons,
                                       const QRectF &displayFrame)
{
    if (!buttons || buttons->isEmpty())
        return false;
    const QRectF &first = buttons->first().frame;
    return first.height() > 26.0 && first.top() >= displayFrame.top() - 1.0;
}

AsyncTask<std::expected<void, SpaceReorderError>> MissionControlSession::openOnDisplayFrame(QRectF displayFrame,
                                                                                          int expectedButtonCount)
{
    if (onProgress)
        onProgress(missioncontroltext::opening);
    m_driver->openMissionControl();

    if (!m_driver->isMissionControlOpen()) {
        // Counting in steps of the poll interval gives up after exactly 30 pauses.
        double waited = 0;
        for (;;) {
            co_await m_driver->pauseSeconds(timing::pollInterval);
            if (m_driver->isMissionControlOpen())
                break;
            waited += timing::pollInterval;
            if (waited >= timing::openTimeout)
                co_return std::unexpected(SpaceReorderError::Kind::missionControlDidNotOpen);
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
        if (!m_driver->isMissionControlOpen())
            co_return std::unexpected(SpaceReorderError::Kind::missionControlDidNotOpen);
    }

    co_await close();
    co_return std::unexpected(SpaceReorderError::Kind::spacesBarNotFound);
}

AsyncTask<void> MissionControlSession::close()
{
    // At most two Escapes, and none once the overview is closed: an Escape that
    // finds no overview lands in whatever program has the focus.
    for (int escape = 0; escape < 2; ++escape) {
        if (!m_driver->isMissionControlOpen())
            break;
        m_driver->closeMissionControl();
        double waited = 0;
        while (m_driver->isMissionControlOpen() && waited < timing::closeTimeout) {
            co_await m_driver->pauseSeconds(timing::pollInterval);
            waited += timing::pollInterval;
        }
    }
    co_await m_driver->pauseSeconds(timing::closeSettle);
}

} // namespace vorlune
