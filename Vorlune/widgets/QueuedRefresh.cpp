/*
 * Merges repeated requests into one queued call, using m_pending as the latch.
 */
#include "Vorlune/widgets/QueuedRefresh.h"

namespace vorlune::app {

QueuedRefresh::QueuedRefresh(QObject &owner, std::function<void()> refresh)
    : m_owner(owner), m_refresh(std::move(refresh))
{
}

void QueuedRefresh::request()
{
    if (m_pending)
        return;
    m_pending = true;
    QMetaObject::invokeMethod(
        &m_owner,
        [this] {
            // Cleared first, so a request made during the refresh queues another run.
            m_pending = false;
            m_refresh();
        },
        Qt::QueuedConnection);
}

} // namespace vorlune::app
