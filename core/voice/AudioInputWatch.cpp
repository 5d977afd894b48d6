/*
 * Answers from a cached result while one worker thread, started by the first question, runs the
 * check. present() asks when the answer is missing or old, ask() lets one question run at a time,
 * and run() stores the result; m_mutex guards the state they share.
 */
#include "core/voice/AudioInputWatch.h"

#include "core/voice/AudioCapture.h"

namespace vorlune {

AudioInputWatch::AudioInputWatch(std::shared_ptr<Clock> clock, Check check, QObject *parent)
    : QObject(parent)
    , m_clock(std::move(clock))
    , m_check(check ? std::move(check) : Check([] { return AudioCapture::inputDeviceExists(); }))
{
    m_clock->schedule(firstCheckDelay, this, [this] {
        std::lock_guard lock(m_mutex);
        m_started = true;
        if (m_wanted)
            ask();
    });
}

AudioInputWatch::~AudioInputWatch()
{
    // The mutex is not taken here, because run() needs it to finish.
    if (m_thread.joinable()) {
        m_thread.request_stop();
        m_thread.join();
    }
}

std::optional<bool> AudioInputWatch::present()
{
    std::lock_guard lock(m_mutex);
    if (!m_answer || m_clock->now() - m_answeredAt > maxAge) {
        // Remembered so that a read before the first check delay is served when the delay ends.
        m_wanted = true;
        if (m_started)
            ask();
    }
    return m_answer;
}

// Called with the mutex held.
void AudioInputWatch::ask()
{
    if (m_asking)
        return;
    m_asking = true;
    if (!m_thread.joinable())
        m_thread = std::jthread([this](std::stop_token stop) { run(stop); });
    m_wake.notify_one();
}

void AudioInputWatch::run(std::stop_token stop)
{
    std::unique_lock lock(m_mutex);
    while (m_wake.wait(lock, stop, [this] { return m_asking; })) {
        // The check may block, so the mutex is free meanwhile and present() returns at once.
        lock.unlock();
        const bool present = m_check();
        lock.lock();
        const bool differs = m_answer != present;
        m_answer = present;
        m_answeredAt = m_clock->now();
        m_asking = false;
        m_wanted = false;
        if (differs) {
            // A slot called directly may use present(), which locks the same mutex.
            lock.unlock();
            emit changed(present);
            lock.lock();
        }
    }
}

} // namespace vorlune

#include "moc_AudioInputWatch.cpp"
