/*
 * Keeps requests in a map under m_mutex and delivers them from one worker thread. schedule stores
 * an entry with its due time and wakes loop, which sleeps until the earliest entry is due, removes
 * it and sends it. The id a successful send returns is kept in m_shown, so the next notification
 * with that identifier can replace it.
 */
#include "core/automations/NotificationScheduler.h"

#include <algorithm>

namespace vorlune {

NotificationScheduler::NotificationScheduler(NotificationSender &sender, std::chrono::nanoseconds secondLength)
    : m_sender(sender), m_secondLength(secondLength)
{
    m_thread = std::jthread([this](std::stop_token stop) { loop(stop); });
}

NotificationScheduler::~NotificationScheduler()
{
    // The waits in loop take the stop token, so this ends them at once; join then waits out a send
    // in progress. Requests still pending are dropped.
    m_thread.request_stop();
    m_thread.join();
}

void NotificationScheduler::schedule(const ScheduledNotification &request)
{
    // However long the request, the due time stays within the clock's range.
    const double seconds = request.delaySeconds > 0 ? std::min(request.delaySeconds, longestDelaySeconds) : 0.0;
    // With m_secondLength at 1 ms, a delay of 5 becomes 5,000,000 ns and so ends after 5 ms.
    const auto delay = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double, std::nano>(seconds * double(m_secondLength.count())));
    {
        std::lock_guard lock(m_mutex);
        m_pending.insert_or_assign(request.identifier, Entry{request, Clock::now() + delay});
        ++m_generation;
    }
    m_changed.notify_all();
}

std::optional<ScheduledNotification> NotificationScheduler::pending(const QString &identifier) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_pending.find(identifier);
    if (found == m_pending.end())
        return std::nullopt;
    return found->second.request;
}

qsizetype NotificationScheduler::pendingCount() const
{
    std::lock_guard lock(m_mutex);
    return qsizetype(m_pending.size());
}

void NotificationScheduler::loop(std::stop_token stop)
{
    std::unique_lock lock(m_mutex);
    while (!stop.stop_requested()) {
        const auto next = std::min_element(m_pending.begin(), m_pending.end(),
                                           [](const auto &a, const auto &b) { return a.second.due < b.second.due; });
        const quint64 seen = m_generation;
        // If A is due in 60 s and B arrives due in 5 s, the changed generation ends the wait and
        // the next pass picks B.
        const auto changed = [&] { return m_generation != seen; };
        if (next == m_pending.end()) {
            m_changed.wait(lock, stop, changed);
            continue;
        }
        if (next->second.due > Clock::now()) {
            m_changed.wait_until(lock, stop, next->second.due, changed);
            continue;
        }
        const ScheduledNotification due = next->second.request;
        m_pending.erase(next);
        const quint32 replaces = m_shown.contains(due.identifier) ? m_shown[due.identifier] : 0;
        // Sending without the lock keeps schedule and pending from blocking on a slow sender, and
        // lets onSendFailed call schedule without a deadlock. The entry is copied and erased first
        // because the map may change meanwhile.
        lock.unlock();
        const auto shown = m_sender.send(due.title, due.body, replaces);
        if (!shown && onSendFailed)
            onSendFailed(due.title, shown.error());
        lock.lock();
        if (shown)
            m_shown[due.identifier] = *shown;
    }
}

} // namespace vorlune
