/*
 * Stands in for real input and display queries: what is posted, warped or flushed is appended to
 * lists, and questions are answered from values set beforehand. One mutex guards all of this and
 * readers get copies, so a test may look on while another thread posts.
 */
#include "platform/fake/RecordingGestureSink.h"

#include "platform/fake/Locked.h"

namespace vorlune::fake {

bool RecordingGestureSink::canSynthesizeInput()
{
    return lockedCopy(m_mutex, m_canSynthesizeInput);
}

std::optional<QPointF> RecordingGestureSink::pointerLocation()
{
    return lockedCopy(m_mutex, m_pointer);
}

void RecordingGestureSink::warpPointer(QPointF location)
{
    std::lock_guard lock(m_mutex);
    // The warp also becomes the answer of the next pointerLocation().
    m_pointer = location;
    m_warps.append(location);
}

std::optional<QPointF> RecordingGestureSink::displayCentre(const QString &displayUuid)
{
    std::lock_guard lock(m_mutex);
    // Scanned rather than looked up, since a stored key may differ in case from the one asked for.
    for (auto it = m_centres.constBegin(); it != m_centres.constEnd(); ++it) {
        if (it.key().compare(displayUuid, Qt::CaseInsensitive) == 0)
            return it.value();
    }
    return std::nullopt;
}

void RecordingGestureSink::flush()
{
    std::lock_guard lock(m_mutex);
    // A running total: three events, a flush, two more and a flush record 3 and 5.
    m_flushes.append(m_events.size());
}

QList<qsizetype> RecordingGestureSink::flushes() const
{
    return lockedCopy(m_mutex, m_flushes);
}

void RecordingGestureSink::post(const SwipeEvent &fields)
{
    // Copied under the lock but called outside it, so the handler may use this sink again without
    // deadlocking on the non-recursive mutex.
    std::function<void(const SwipeEvent &)> handler;
    {
        std::lock_guard lock(m_mutex);
        m_events.append(fields);
        if (fields.phase == 4)
            handler = m_onStepEnded;
    }
    if (handler)
        handler(fields);
}

void RecordingGestureSink::setCanSynthesizeInput(bool can)
{
    lockedAssign(m_mutex, m_canSynthesizeInput, can);
}

void RecordingGestureSink::setPointer(std::optional<QPointF> location)
{
    lockedAssign(m_mutex, m_pointer, location);
}

void RecordingGestureSink::setDisplayCentre(const QString &displayUuid, QPointF centre)
{
    std::lock_guard lock(m_mutex);
    m_centres.insert(displayUuid, centre);
}

void RecordingGestureSink::setOnStepEnded(std::function<void(const SwipeEvent &)> handler)
{
    lockedAssign(m_mutex, m_onStepEnded, std::move(handler));
}

QList<SwipeEvent> RecordingGestureSink::events() const
{
    return lockedCopy(m_mutex, m_events);
}

QList<QPointF> RecordingGestureSink::warps() const
{
    return lockedCopy(m_mutex, m_warps);
}

} // namespace vorlune::fake
