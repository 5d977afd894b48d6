/*
 * Implements the clock on std::chrono's steady clock, the system's UTC date and Qt timers.
 * Scheduled actions run from an event loop, so the thread concerned must be running one; sleep()
 * blocks its caller on the cancel token instead. The object holds no state, and one instance
 * serves every caller of system().
 */
#include "core/common/Clock.h"

#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>

namespace vorlune {

namespace {

class TimerCall final : public ScheduledCall {
public:
    TimerCall(double seconds, std::function<void()> action)
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, std::move(action));
        // The upper bound keeps the milliseconds within an int: 2.0e6 seconds become
        // 2,000,000,000, below 2,147,483,647. Negative delays become 0.
        m_timer.start(static_cast<int>(std::llround(std::clamp(seconds, 0.0, 2.0e6) * 1000.0)));
    }
    void cancel() override { m_timer.stop(); }

private:
    QTimer m_timer;
};

class SteadyClock final : public Clock {
public:
    double now() const override
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    QDateTime wallNow() const override { return QDateTime::currentDateTimeUtc(); }
    std::unique_ptr<ScheduledCall> schedule(double seconds, std::function<void()> action) override
    {
        return std::make_unique<TimerCall>(seconds, std::move(action));
    }
    void schedule(double seconds, QObject *context, std::function<void()> action) override
    {
        QTimer::singleShot(std::chrono::milliseconds(std::llround(std::clamp(seconds, 0.0, 2.0e6) * 1000.0)),
                           Qt::PreciseTimer, context, std::move(action));
    }
    bool sleep(double seconds, const CancelToken &cancel) override
    {
        if (cancel.isCancelled())
            return false;
        // Written as a negation so that NaN also returns here. Infinity must not reach the
        // conversion to nanoseconds, which cannot hold it.
        if (!(seconds > 0) || !std::isfinite(seconds))
            return true;
        return cancel.waitFor(std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::duration<double>(seconds)));
    }
};

} // namespace

std::shared_ptr<Clock> Clock::system()
{
    static const auto clock = std::make_shared<SteadyClock>();
    return clock;
}

} // namespace vorlune
