#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace vorlune {

// A shared flag that a caller raises to cut a switch's waits short. Copies share
// the flag; a waiting thread wakes at once when it is raised.
class CancelToken {
public:
    CancelToken() : m_state(std::make_shared<State>()) {}

    void cancel() const
    {
        {
            std::lock_guard lock(m_state->mutex);
            m_state->cancelled = true;
        }
        m_state->wake.notify_all();
    }

    bool isCancelled() const
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->cancelled;
    }

    // Blocks the calling thread; false when the wait ended because of cancellation.
    bool waitFor(std::chrono::nanoseconds duration) const
    {
        std::unique_lock lock(m_state->mutex);
        return !m_state->wake.wait_for(lock, duration, [this] { return m_state->cancelled; });
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        bool cancelled = false;
    };
    std::shared_ptr<State> m_state;
};

} // namespace vorlune
