#include "platform/fake/ManualClock.h"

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

QDateTime ManualClock::wallNow() const
{
    return m_wallStart.addMSecs(static_cast<qint64>(std::llround((m_now - m_origin) * 1000.0)));
}

std::unique_ptr<ScheduledCall> ManualClock::schedule(double seconds, std::function<void()> action)
{
    const std::pair<double, long long> key{m_now + std::max(0.0, seconds), m_nextId++};
    m_calls.emplace(key, std::move(action));
    return std::make_unique<Call>(*this, key);
}

void ManualClock::advance(double seconds)
{
    const double target = m_now + std::max(0.0, seconds);
    while (!m_calls.empty() && m_calls.begin()->first.first <= target) {
        auto due = m_calls.extract(m_calls.begin());
        m_now = std::max(m_now, due.key().first);
        due.mapped()();
    }
    m_now = target;
}

} // namespace vorlune::fake
