#include "core/tracking/IdleMonitor.h"

#include <cmath>

namespace vorlune {

IdleMonitor::IdleMonitor(double threshold, std::function<double()> secondsSinceInput)
    : threshold(threshold), m_secondsSinceInput(std::move(secondsSinceInput))
{
}

IdleMonitor::~IdleMonitor() = default;

void IdleMonitor::start(double interval)
{
    stop();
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

void IdleMonitor::stop()
{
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
    const bool idle = seconds >= threshold;
    if (idle == m_isIdle)
        return;
    m_isIdle = idle;
    if (onChange)
        onChange(idle);
}

} // namespace vorlune
