/*
 * Waits on one background thread for children that nobody else waits for. Callers add an entry
 * under m_mutex and write to an eventfd, which ends the thread's poll so that it rebuilds its
 * descriptors and timeout from the entries. An entry with a deadline has its session killed when
 * that passes; one without is reaped once its process exits by itself. Either way the process is
 * reaped first, then ChildSessions is told, then the entry goes.
 */
#include "core/automations/ChildReaper.h"

#include "core/automations/ChildSessions.h"

#include <algorithm>
#include <csignal>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vorlune {

ChildReaper::ChildReaper(ChildSessions &sessions)
    : m_sessions(sessions), m_wakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    // Started in the body, when every other member exists, because loop uses them at once.
    m_thread = std::jthread([this](std::stop_token stop) { loop(stop); });
}

ChildReaper::~ChildReaper()
{
    // The stop comes before the wake: a thread woken first could see no stop yet and go back to
    // sleep for up to orphanInterval.
    m_thread.request_stop();
    wake();
    m_thread.join();
    // Adopted children have no deadline and keep running; only their pidfd is closed.
    for (Entry &entry : m_entries) {
        if (entry.killAt) {
            ChildSessions::signalSession(entry.pid, SIGKILL);
            ::waitpid(entry.pid, nullptr, 0);
            m_sessions.ended(entry.pid);
        }
        if (entry.pidfd >= 0)
            ::close(entry.pidfd);
    }
    ::close(m_wakeFd);
}

// Sends SIGTERM on the caller's thread and leaves only SIGKILL to the loop. The pidfd belongs to
// the reaper from here on; a negative one means there is none.
void ChildReaper::terminateSession(pid_t leader, int pidfd, std::chrono::milliseconds killDelay)
{
    ChildSessions::signalSession(leader, SIGTERM);
    add({leader, pidfd, SteadyClock::now() + killDelay});
}

void ChildReaper::adopt(pid_t pid, int pidfd)
{
    add({pid, pidfd, std::nullopt});
}

void ChildReaper::add(Entry entry)
{
    {
        std::lock_guard lock(m_mutex);
        m_entries.push_back(entry);
    }
    wake();
}

void ChildReaper::wake()
{
    // The counter stays set until it is read, so a wake that arrives just before the poll still
    // ends it.
    const eventfd_t one = 1;
    [[maybe_unused]] const auto written = ::write(m_wakeFd, &one, sizeof one);
}

void ChildReaper::loop(std::stop_token stop)
{
    while (!stop.stop_requested()) {
        std::vector<pollfd> fds{{m_wakeFd, POLLIN, 0}};
        int timeout = -1;
        {
            std::lock_guard lock(m_mutex);
            const auto now = SteadyClock::now();
            for (auto it = m_entries.begin(); it != m_entries.end();) {
                if (it->killAt && *it->killAt <= now) {
                    ChildSessions::signalSession(it->pid, SIGKILL);
                    ::waitpid(it->pid, nullptr, 0);
                    m_sessions.ended(it->pid);
                    if (it->pidfd >= 0)
                        ::close(it->pidfd);
                    it = m_entries.erase(it);
                    continue;
                }
                if (it->killAt) {
                    // Rounded up: 0.4 ms left becomes 1, where 0 would make poll return at once,
                    // over and over, until the deadline.
                    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*it->killAt - now).count();
                    timeout = timeout < 0 ? int(left) : std::min(timeout, int(left));
                } else if (it->pidfd >= 0) {
                    // Only entries without a deadline are polled. A leader awaiting SIGKILL has
                    // already ended, so its pidfd would be readable at once and it would be reaped
                    // too early.
                    fds.push_back({it->pidfd, POLLIN, 0});
                } else if (::waitpid(it->pid, nullptr, WNOHANG) != 0) {
                    // Reaped just now, or no longer a child to wait for (-1); 0 would mean still
                    // running.
                    m_sessions.ended(it->pid);
                    it = m_entries.erase(it);
                    continue;
                } else {
                    timeout = timeout < 0 ? 200 : std::min(timeout, 200);
                }
                ++it;
            }
        }
        // Orphans handed over by the kernel, and earlier runs that have ended, are looked for now and then.
        timeout = timeout < 0 ? orphanInterval : std::min(timeout, orphanInterval);
        ::poll(fds.data(), fds.size(), timeout);
        // Done without m_mutex, so that callers adding entries need not wait for these looks.
        if (SteadyClock::now() >= m_nextOrphanCheck) {
            m_sessions.reapOrphans();
            m_sessions.endLeftoversOfRunsEndedSince();
            m_nextOrphanCheck = SteadyClock::now() + std::chrono::milliseconds(orphanInterval);
        }
        if (fds[0].revents & POLLIN) {
            eventfd_t drained;
            [[maybe_unused]] const auto read = ::read(m_wakeFd, &drained, sizeof drained);
        }
        std::lock_guard lock(m_mutex);
        for (std::size_t i = 1; i < fds.size(); ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            // Looked up by descriptor, not by position: the lock was free during the poll, and
            // entries may have been added.
            const auto ended = std::find_if(m_entries.begin(), m_entries.end(),
                                            [&](const Entry &e) { return e.pidfd == fds[i].fd; });
            if (ended == m_entries.end())
                continue;
            ::waitpid(ended->pid, nullptr, 0);
            m_sessions.ended(ended->pid);
            ::close(ended->pidfd);
            m_entries.erase(ended);
        }
    }
}

} // namespace vorlune
