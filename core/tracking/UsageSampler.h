#pragma once

#include "core/tracking/Interval.h"
#include "core/tracking/SamplerInput.h"
#include "core/common/Clock.h"
#include "core/tracking/TrackingError.h"
#include "core/tracking/TrackingSession.h"
#include "core/tracking/TrackingStore.h"

#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace vorlune {

// Turns samples of where the user is into rows of "intervals": one row stays open while the
// sample stays the same. Runs the user's named tracking sessions. Knows nothing of desktops
// or timers; its owner decides when to sample.
class UsageSampler {
public:
    UsageSampler(TrackingStore &store, std::shared_ptr<Clock> clock);

    // Closes the rows an earlier run left open at their last heartbeat, and ends the sessions
    // it left running or paused, never after this sampler was made. Before the first sample.
    std::expected<void, TrackingError> recoverOpenIntervals();
    // Records that the current row is still in use; a crash of the program keeps it.
    std::expected<void, TrackingError> beat();
    // Takes one sample; a sample equal to the current one costs no database access.
    std::expected<void, TrackingError> update(const SamplerInput &input, bool idle);
    // Ends the current row, durably.
    std::expected<void, TrackingError> suspend();

    // Time asleep is nobody's time on a desktop: the current row ends when the system goes to
    // sleep, durably, and a row for the same sample opens when it wakes.
    std::expected<void, TrackingError> systemWillSleep();
    std::expected<void, TrackingError> systemDidWake();

    std::expected<TrackingSession, TrackingError> startSession(const QString &name);
    // Ends the active session and any an earlier run left running or paused: whatever
    // shows as running stops.
    std::expected<void, TrackingError> stopSession();
    std::expected<void, TrackingError> pauseSession();
    std::expected<void, TrackingError> resumeSession();

    const std::optional<QString> &activeSessionId() const { return m_activeSessionId; }
    std::optional<Interval> openInterval() const;
    // Ends the open interval as suspend() does, without the sampler's own state, which
    // belongs to the main thread: on any thread, for an end whose main thread is held.
    std::expected<void, TrackingError> closeWhileHeld() const;

    // Rows shorter than this are deleted instead of closed.
    double minimumIntervalSeconds = 1.0;
    // While it answers true no row is open. Linux wiring gives the session's lock state.
    std::function<bool()> isSuspendedByScreenLock = [] { return false; };

private:
    // Changes and stores the active session; false when there is none.
    std::expected<bool, TrackingError> saveActiveSession(const std::function<void(TrackingSession &)> &change);

    struct Current {
        Interval interval;
        SamplerInput input;
        bool idle = false;
    };
    struct Kept {
        SamplerInput input;
        bool idle = false;
    };

    std::expected<void, TrackingError> closeCurrent();
    // How the open interval ends at `now`; none when there is none (one never written is forgotten).
    std::optional<TrackingStore::Ending> currentEnding(const QDateTime &now);
    // Closes the open row and gives what it was opened with; nothing when no row is open.
    std::expected<std::optional<Kept>, TrackingError> closeKeeping();
    // The stored row of the active session, when there is one.
    std::expected<std::optional<TrackingSession>, TrackingError> activeSession();
    // Replaces the current row by a new one for the same sample, under the active session.
    std::expected<void, TrackingError> restartCurrent();

    TrackingStore &m_store;
    std::shared_ptr<Clock> m_clock;
    // When this run began: what earlier runs left open ended before.
    QDateTime m_startedAt;
    std::optional<Current> m_current;
    std::optional<QString> m_activeSessionId;
    std::optional<Kept> m_asleep;
};

} // namespace vorlune
