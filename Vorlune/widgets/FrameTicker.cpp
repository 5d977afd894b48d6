/*
 * Drives a frame function with one-shot calls on a clock: each tick schedules the next one while
 * the function returns true.
 */
#include "Vorlune/widgets/FrameTicker.h"

namespace vorlune::app {

FrameTicker::FrameTicker(std::shared_ptr<Clock> clock, std::function<bool()> frame)
    : m_clock(std::move(clock)), m_frame(std::move(frame))
{
}

void FrameTicker::setClock(std::shared_ptr<Clock> clock)
{
    const bool wasRunning = running();
    stop();
    m_clock = std::move(clock);
    if (wasRunning)
        start();
}

void FrameTicker::start()
{
    if (m_call)
        return;
    m_call = m_clock->schedule(interval, [this] { tick(); });
}

void FrameTicker::stop()
{
    if (!m_call)
        return;
    m_call->cancel();
    m_finished = std::move(m_call);
}

void FrameTicker::tick()
{
    // Emptying m_call first makes running() false during the frame, while m_finished keeps the
    // call alive as its action runs.
    m_finished = std::move(m_call);
    if (m_frame())
        m_call = m_clock->schedule(interval, [this] { tick(); });
}

} // namespace vorlune::app
