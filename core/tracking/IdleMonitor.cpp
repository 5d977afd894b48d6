#include "core/tracking/IdleMonitor.h"

#include "core/common/AssignChanged.h"

#include <algorithm>
#include <cmath>

namespace vorlune {

IdleMonitor::IdleMonitor(double threshold, std::function<double()> secondsSinceInput)
    : threshold(threshold), m_secondsSinceInput(std::move(secondsSinceInput))
{
}

IdleMonitor::~IdleMonitor()
{
    // The source outlives the monitor and must not call into it afterwards.
    if (m_alarmed)
        watchThreshold(std::nullopt, {});
}

void IdleMonitor::start(double interval)
{
    stop();
    if (armAlarms()) {
        tick();
        return;
    }
    m_timer = std::make_unique<QTimer>();
    m_timer->setInterval(std::chrono::milliseconds(std::llround(std::max(interval, 0.0) * 1000.0)));
    // The timer belongs to the monitor, so it never fires for a monitor that is gone.
    QObject::connect(m_timer.get(), &QTimer::timeout, m_timer.get(), [this] {
        m_inTimerTick = true;
        tick();
        m_inTimerTick = false;
    });
    m_timer->start();
    tick();
}

double IdleMonitor::usableThreshold() const
{
    if (std::isnan(threshold))
        return longestThreshold;
    return std::clamp(threshold, shortestThreshold, longestThreshold);
}

bool IdleMonitor::armAlarms()
{
    m_alarmed = watchThreshold && watchThreshold(usableThreshold(), [this](bool idle) { setIdle(idle); });
    return m_alarmed;
}

void IdleMonitor::thresholdChanged()
{
    if (!m_alarmed)
        return;
    armAlarms();
    tick();
}

void IdleMonitor::stop()
{
    if (m_alarmed) {
        watchThreshold(std::nullopt, {});
        m_alarmed = false;
    }
    if (!m_timer)
        return;
    m_timer->stop();
    // onChange may stop or restart polling from inside the timer's own signal.
    if (m_inTimerTick)
        m_timer.release()->deleteLater();
    else
        m_timer.reset();
}

void IdleMonitor::tick()
{
    const double seconds = m_secondsSinceInput ? m_secondsSinceInput() : 0.0;
    // A NaN compares false, so an unreadable source never makes the user idle.
    setIdle(seconds >= usableThreshold());
}

void IdleMonitor::setIdle(bool idle)
{
    if (!assignChanged(m_isIdle, idle))
        return;
    if (onChange)
        onChange(idle);
}

} // namespace vorlune
