/*
 * Holds back the telling of window changes until they rest. changed() opens or extends a wait,
 * dueAt() derives its end, and due() closes it. configured() only compares and keeps frames, so
 * the caller must pass a real change on to changed().
 */
#include "core/spaces/WindowChangeWatch.h"

#include <algorithm>

namespace vorlune {

void WindowChangeWatch::changed(Clock::time_point now)
{
    if (!m_first)
        m_first = now;
    m_last = now;
}

bool WindowChangeWatch::configured(quint32 window, const QRect &frame, bool sent)
{
    QHash<quint32, QRect> &frames = sent ? m_sentFrames : m_frames;
    const auto known = frames.constFind(window);
    if (known != frames.cend() && *known == frame)
        return false;
    frames.insert(window, frame);
    return true;
}

void WindowChangeWatch::forget(quint32 window)
{
    m_frames.remove(window);
    m_sentFrames.remove(window);
}

void WindowChangeWatch::squeeze()
{
    m_frames.squeeze();
    m_sentFrames.squeeze();
}

std::optional<WindowChangeWatch::Clock::time_point> WindowChangeWatch::dueAt() const
{
    if (!m_first)
        return std::nullopt;
    // With a quiet time of 200 ms and a longest wait of 1000 ms, changes at 0 and 900 are due at
    // 1000, not 1100.
    return std::min(m_last + m_quiet, *m_first + m_longest);
}

bool WindowChangeWatch::due(Clock::time_point now)
{
    const auto at = dueAt();
    if (!at || now < *at)
        return false;
    m_first.reset();
    return true;
}

std::optional<std::chrono::milliseconds> WindowChangeWatch::untilDue(Clock::time_point now) const
{
    const auto at = dueAt();
    if (!at)
        return std::nullopt;
    // Rounded up, so that a timer set to it does not wake before due() holds.
    return std::max(std::chrono::ceil<std::chrono::milliseconds>(*at - now), std::chrono::milliseconds(0));
}

} // namespace vorlune
