/*
 * Detects a tap from the changing set of held modifiers. Reaching exactly the chord arms the
 * monitor, a foreign modifier or other activity disarms it, and the release of the last modifier
 * decides. start() and stop() only control whether the input monitor's signals arrive here.
 */
#include "Vorlune/input/ModifierTapMonitor.h"

#include "core/common/ModifierFlags.h"

#include <chrono>

namespace vorlune::app {

ModifierTapMonitor::ModifierTapMonitor(ModifierChord chord, std::function<void()> action, InputMonitor *input,
                                       std::shared_ptr<Clock> clock)
    : m_chord(chord), m_action(std::move(action)), m_input(input), m_clock(clock ? std::move(clock) : Clock::system())
{
}

ModifierTapMonitor::~ModifierTapMonitor()
{
    stop();
}

void ModifierTapMonitor::start()
{
    if (!m_connections.isEmpty() || !m_input)
        return;
    // The connection's context is the input monitor, as this class is no QObject; the captured
    // pointer is valid only because stop(), also run by the destructor, disconnects it.
    m_connections.append(QObject::connect(m_input, &InputMonitor::flagsChanged, m_input,
                                          [this](quint32 flags) { handleFlagsChanged(flags); }));
    m_connections.append(QObject::connect(m_input, &InputMonitor::otherActivity, m_input, [this] { cancel(); }));
    if (!m_input->isRunning())
        m_input->start();
}

void ModifierTapMonitor::stop()
{
    for (const auto &connection : std::as_const(m_connections))
        QObject::disconnect(connection);
    m_connections.clear();
    m_armed = false;
}

void ModifierTapMonitor::handleFlagsChanged(quint32 rawFlags)
{
    const quint32 flags = rawFlags & modifier::significant;
    const double now = m_clock->now();
    if (flags == m_chord.target) {
        m_armed = true;
        m_armedAt = now;
        return;
    }
    if (flags != 0) {
        // A remaining part of the chord keeps it armed, so Control+Alt may be released one key at
        // a time.
        if ((flags & ~m_chord.target) != 0)
            m_armed = false;
        return;
    }
    if (!m_armed)
        return;
    const double elapsed = now - m_armedAt;
    m_armed = false;
    if (elapsed >= window)
        return;
    if (!m_chord.doubleTap) {
        m_action();
        return;
    }
    // Measured between releases: taps at 5.0 and 5.3 fire, and the reset makes one at 5.5 start a
    // new pair.
    if (now - m_lastTapAt < doubleTapWindow) {
        m_lastTapAt = distantPast;
        m_action();
    } else {
        m_lastTapAt = now;
    }
}

} // namespace vorlune::app
