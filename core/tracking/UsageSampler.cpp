#include "core/tracking/UsageSampler.h"

#include <QUuid>

namespace vorlune {

UsageSampler::UsageSampler(TrackingStore &store, std::shared_ptr<Clock> clock)
    : m_store(store), m_clock(std::move(clock)), m_startedAt(m_clock->wallNow())
{
}

std::optional<Interval> UsageSampler::openInterval() const
{
    if (!m_current)
        return std::nullopt;
    return m_current->interval;
}

std::expected<void, TrackingError> UsageSampler::recoverOpenIntervals()
{
    return m_store.closeOpenIntervalsAtLastHeartbeat(m_startedAt, minimumIntervalSeconds);
}

std::expected<void, TrackingError> UsageSampler::beat()
{
    if (!m_current || !m_current->interval.id)
        return {};
    // The touch reaches the log and, like every change of desktop, the disk with the
    // system's own writeback: waiting for the disk here would wake the program every minute
    // for the whole time the user is away. Sleep, suspend and quit still wait for it.
    return m_store.touch(*m_current->interval.id, m_clock->wallNow());
}

std::expected<void, TrackingError> UsageSampler::update(const SamplerInput &input, bool idle)
{
    if (isSuspendedByScreenLock && isSuspendedByScreenLock())
        return closeCurrent();
    if (m_current && m_current->input == input && m_current->idle == idle)
        return {};

    Interval interval;
    interval.sessionId = m_activeSessionId;
    interval.spaceKey = input.spaceKey;
    interval.spaceName = input.spaceName;
    interval.displayUuid = input.displayUuid;
    interval.appBundleId = input.appBundleId;
    interval.appName = input.appName;
    interval.startedAt = m_clock->wallNow();
    interval.isIdle = idle;
    // The interval before ends in the same commit: one write per change of desktop.
    const std::optional<TrackingStore::Ending> ending = currentEnding(interval.startedAt);
    auto inserted = ending ? m_store.insert(interval, *ending) : m_store.insert(interval);
    if (!inserted) {
        // As when each was written alone: the interval before still ends if it can.
        if (ending) {
            if (auto closed = closeCurrent(); !closed)
                return closed;
        }
        return std::unexpected(inserted.error());
    }
    m_current = Current{std::move(*inserted), input, idle};
    return {};
}

std::optional<TrackingStore::Ending> UsageSampler::currentEnding(const QDateTime &now)
{
    if (!m_current)
        return std::nullopt;
    if (!m_current->interval.id) {
        m_current.reset();
        return std::nullopt;
    }
    const double length = double(m_current->interval.startedAt.msecsTo(now)) / 1000.0;
    if (length < minimumIntervalSeconds)
        return TrackingStore::Ending{*m_current->interval.id, std::nullopt};
    return TrackingStore::Ending{*m_current->interval.id, now};
}

std::expected<void, TrackingError> UsageSampler::closeCurrent()
{
    const std::optional<TrackingStore::Ending> ending = currentEnding(m_clock->wallNow());
    if (!ending)
        return {};
    const auto done = ending->at ? m_store.close(ending->intervalId, *ending->at) : m_store.drop(ending->intervalId);
    if (!done)
        return done;
    m_current.reset();
    return {};
}

std::expected<void, TrackingError> UsageSampler::suspend()
{
    // Tracking is off or the application ends: a later wake must not reopen a row.
    m_asleep.reset();
    if (auto closed = closeCurrent(); !closed)
        return closed;
    return m_store.flush();
}

std::expected<void, TrackingError> UsageSampler::closeWhileHeld() const
{
    return m_store.closeOpenIntervals(m_clock->wallNow(), minimumIntervalSeconds);
}

std::expected<std::optional<UsageSampler::Kept>, TrackingError> UsageSampler::closeKeeping()
{
    if (!m_current)
        return std::nullopt;
    const Kept kept{m_current->input, m_current->idle};
    if (auto closed = closeCurrent(); !closed)
        return std::unexpected(closed.error());
    return kept;
}

std::expected<void, TrackingError> UsageSampler::systemWillSleep()
{
    const auto kept = closeKeeping();
    if (!kept)
        return std::unexpected(kept.error());
    if (!*kept)
        return {};
    m_asleep = **kept;
    // A computer asleep may never wake: its battery may run out.
    return m_store.flush();
}

std::expected<void, TrackingError> UsageSampler::systemDidWake()
{
    if (!m_asleep)
        return {};
    const Kept kept = *std::exchange(m_asleep, std::nullopt);
    // A sample taken since the system woke already opened the row it needed.
    if (m_current)
        return {};
    return update(kept.input, kept.idle);
}

std::expected<std::optional<TrackingSession>, TrackingError> UsageSampler::activeSession()
{
    if (!m_activeSessionId)
        return std::optional<TrackingSession>();
    return m_store.session(*m_activeSessionId);
}

std::expected<void, TrackingError> UsageSampler::restartCurrent()
{
    const auto kept = closeKeeping();
    if (!kept)
        return std::unexpected(kept.error());
    return *kept ? update((*kept)->input, (*kept)->idle) : std::expected<void, TrackingError>();
}

std::expected<TrackingSession, TrackingError> UsageSampler::startSession(const QString &name)
{
    if (auto stopped = stopSession(); !stopped)
        return std::unexpected(stopped.error());
    TrackingSession session;
    session.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    session.name = name;
    session.startedAt = m_clock->wallNow();
    session.pausedSeconds = 0;
    session.state = TrackingSession::running;
    if (auto saved = m_store.upsertSession(session); !saved)
        return std::unexpected(saved.error());
    m_activeSessionId = session.id;
    if (auto restarted = restartCurrent(); !restarted)
        return std::unexpected(restarted.error());
    return session;
}

std::expected<bool, TrackingError> UsageSampler::saveActiveSession(const std::function<void(TrackingSession &)> &change)
{
    auto found = activeSession();
    if (!found)
        return std::unexpected(found.error());
    if (!*found)
        return false;
    TrackingSession session = std::move(**found);
    change(session);
    if (auto saved = m_store.upsertSession(session); !saved)
        return std::unexpected(saved.error());
    return true;
}

std::expected<void, TrackingError> UsageSampler::stopSession()
{
    const auto saved = saveActiveSession([this](TrackingSession &session) {
        session.state = TrackingSession::ended;
        session.endedAt = m_clock->wallNow();
    });
    if (!saved)
        return std::unexpected(saved.error());
    if (*saved)
        m_activeSessionId.reset();
    const auto restarted = *saved ? restartCurrent() : std::expected<void, TrackingError>();
    // The start of this run ends the sessions of earlier runs; these are left when it could not write.
    const auto ended = m_store.endSessionsLeftOpen(m_startedAt, m_activeSessionId);
    return restarted ? ended : restarted;
}

std::expected<void, TrackingError> UsageSampler::pauseSession()
{
    const auto saved = saveActiveSession([](TrackingSession &session) { session.state = TrackingSession::paused; });
    if (!saved)
        return std::unexpected(saved.error());
    if (!*saved)
        return {};
    return closeCurrent();
}

std::expected<void, TrackingError> UsageSampler::resumeSession()
{
    const auto saved = saveActiveSession([](TrackingSession &session) { session.state = TrackingSession::running; });
    if (!saved)
        return std::unexpected(saved.error());
    return {};
}

} // namespace vorlune
