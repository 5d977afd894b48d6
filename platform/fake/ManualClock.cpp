/*
 * Keeps time as a number that advance() and sleep() move, with pending calls in a map sorted by
 * due time. Wall time is derived from it: the start date plus the seconds since `m_origin`. The
 * mutex is not recursive and now() takes it, so actions run outside the lock.
 */
#include "platform/fake/ManualClock.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace vorlune::fake {

class ManualClock::Call final : public ScheduledCall {
public:
    Call(ManualClock &clock, std::pair<double, long long> key)
        : m_clock(&clock), m_alive(clock.m_alive), m_key(key)
    {
    }
    ~Call() override { cancel(); }
    void cancel() override
    {
        // Does nothing once the call has run, since advance() has already taken its key out and
        // ids are not reused.
        if (*m_alive)
            m_clock->m_calls.erase(m_key);
    }

private:
    ManualClock *m_clock;
    std::shared_ptr<bool> m_alive;
    std::pair<double, long long> m_key;
};

ManualClock::ManualClock(QDateTime wallStart)
    : m_wallStart(std::move(wallStart))
{
}

double ManualClock::now() const
{
    std::lock_guard lock(m_mutex);
    return m_now;
}

QDateTime ManualClock::wallNow() const
{
    std::lock_guard lock(m_mutex);
    return m_wallStart.addMSecs(static_cast<qint64>(std::llround((m_now - m_origin) * 1000.0)));
}

std::unique_ptr<ScheduledCall> ManualClock::schedule(double seconds, std::function<void()> action)
{
    const std::pair<double, long long> key{now() + std::max(0.0, seconds), m_nextId++};
    m_calls.emplace(key, std::move(action));
    return std::make_unique<Call>(*this, key);
}

void ManualClock::schedule(double seconds, QObject *context, std::function<void()> action)
{
    const std::pair<double, long long> key{now() + std::max(0.0, seconds), m_nextId++};
    m_calls.emplace(key, [context = QPointer<QObject>(context), action = std::move(action)] {
        if (context)
            action();
    });
}

bool ManualClock::sleep(double seconds, const CancelToken &cancel)
{
    std::lock_guard lock(m_mutex);
    // Recorded even if cancelled, though time then stays put.
    m_sleeps.append(seconds);
    // A cancelled wait ends at once, as a real one would.
    if (cancel.isCancelled())
        return false;
    m_now += seconds;
    return true;
}

int ManualClock::advance(double seconds)
{
    int ran = 0;
    const double target = now() + std::max(0.0, seconds);
    // The first entry is looked up afresh each round, so calls scheduled by an action also run if
    // due by the target. The small margin absorbs rounding in summed times.
    while (!m_calls.empty() && m_calls.begin()->first.first <= target + 1e-9) {
        auto due = m_calls.extract(m_calls.begin());
        {
            std::lock_guard lock(m_mutex);
            // A background sleep may already have moved time further; it must not go back.
            m_now = std::max(m_now, due.key().first);
        }
        due.mapped()();
        ++ran;
    }
    std::lock_guard lock(m_mutex);
    m_now = std::max(m_now, target);
    return ran;
}

void ManualClock::setWallNow(QDateTime wallNow)
{
    std::lock_guard lock(m_mutex);
    m_wallStart = std::move(wallNow);
    m_origin = m_now;
}

QList<double> ManualClock::sleeps() const
{
    std::lock_guard lock(m_mutex);
    return m_sleeps;
}

} // namespace vorlune::fake
