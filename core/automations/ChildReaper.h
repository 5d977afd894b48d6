#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <stop_token>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace vorlune {

class ChildSessions;

// Reaps children the caller no longer waits for: sessions whose leader has
// ended but whose other members are being terminated, children left running
// on purpose, and orphans handed to the program as their subreaper. One thread
// per ChildSessions, which owns it, waking on pidfds and now and then for orphans
// and for earlier runs that have ended since they were found still going.
class ChildReaper {
public:
    explicit ChildReaper(ChildSessions &sessions);
    // Ends the thread; sessions still being terminated get SIGKILL and are reaped.
    ~ChildReaper();
    ChildReaper(const ChildReaper &) = delete;
    ChildReaper &operator=(const ChildReaper &) = delete;

    // The leader has ended; what is left of its session gets SIGTERM now and
    // SIGKILL after the delay. The zombie leader keeps the session id reserved
    // until then, so the signals cannot reach a stranger.
    void terminateSession(pid_t leader, int pidfd, std::chrono::milliseconds killDelay);
    void adopt(pid_t pid, int pidfd);

private:
    using SteadyClock = std::chrono::steady_clock;

    struct Entry {
        pid_t pid;
        int pidfd;
        std::optional<SteadyClock::time_point> killAt;
    };

    void add(Entry entry);
    void wake();
    void loop(std::stop_token stop);

    static constexpr int orphanInterval = 2000; // milliseconds

    ChildSessions &m_sessions;
    std::mutex m_mutex;
    std::vector<Entry> m_entries;
    SteadyClock::time_point m_nextOrphanCheck = SteadyClock::now();
    int m_wakeFd;
    std::jthread m_thread;
};

} // namespace vorlune
