/*
 * Polls a probe on a repeating timer until it reports the grant or the deadline passes. The
 * timer's existence is the polling state: start() creates it, stopTimer() gives it up, and tick()
 * does nothing without it.
 */
#include "Vorlune/state/InputCapabilityWatcher.h"

#include "Vorlune/state/SystemLog.h"

#include <QTimer>
#include <cmath>

namespace vorlune::app {

// Calling an empty std::function throws, so a missing probe becomes one that answers false.
InputCapabilityWatcher::InputCapabilityWatcher(Probe isGranted, std::shared_ptr<Clock> clock)
    : m_isGranted(isGranted ? std::move(isGranted) : Probe([] { return false; }))
    , m_clock(clock ? std::move(clock) : Clock::system())
{
}

// Defined here because unique_ptr needs the complete QTimer type, which the header only declares.
InputCapabilityWatcher::~InputCapabilityWatcher() = default;

void InputCapabilityWatcher::start()
{
    if (m_isGranted())
        return;
    stopAt = m_clock->now() + maxDuration;
    if (m_timer)
        return;
    m_timer = std::make_unique<QTimer>();
    // 1.5 seconds becomes 1500 ms. The interval is read when the timer is created, so a change
    // made while polling waits for the next one.
    m_timer->setInterval(std::chrono::milliseconds(qint64(std::llround(interval * 1000))));
    QObject::connect(m_timer.get(), &QTimer::timeout, [this] { tick(); });
    m_timer->start();
}

void InputCapabilityWatcher::tick()
{
    if (!m_timer)
        return;
    if (m_isGranted()) {
        // Polling ends before the callback runs, so a tick from inside onGranted cannot report the
        // grant twice.
        stopTimer();
        SystemLog::write(QStringLiteral(
            "Vorlune: Accessibility granted while running; starting the taps that need it"));
        if (onGranted)
            onGranted();
        return;
    }
    if (m_clock->now() >= stopAt)
        stopTimer();
}

void InputCapabilityWatcher::stopTimer()
{
    if (!m_timer)
        return;
    m_timer->stop();
    // The timer may be the one calling us: let it go once its signal has returned.
    m_timer.release()->deleteLater();
}

} // namespace vorlune::app
