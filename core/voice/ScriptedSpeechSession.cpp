/*
 * Replays the script on a thread of its own, which waits out each step's delay and then yields its
 * event. stop() and cancel() interrupt that wait through the stop token and finish the stream,
 * stop() with a final transcript first. The mutex guards the record of calls, the last partial and
 * the text for stop(), which the script thread and the callers share.
 */
#include "core/voice/ScriptedSpeechSession.h"

#include <chrono>

namespace vorlune {

ScriptedSpeechSession::ScriptedSpeechSession(QList<Step> script, std::optional<QString> finalOnStop)
    : m_script(std::move(script))
    , m_finalOnStop(std::move(finalOnStop))
{
}

ScriptedSpeechSession::~ScriptedSpeechSession()
{
    // Joined here because m_mutex and m_wake are declared after m_task and so destroyed before it,
    // while play() may still be using them.
    m_task.request_stop();
    if (m_task.joinable())
        m_task.join();
}

std::expected<void, SpeechError> ScriptedSpeechSession::start(const QStringList &contextualStrings)
{
    {
        std::lock_guard lock(m_mutex);
        m_startedWithContext = contextualStrings;
    }
    // Yielded before the thread starts, so it precedes the events of the script.
    m_events->yield(SpeechEvent::listening());
    m_task = std::jthread([this](std::stop_token stop) { play(stop); });
    return {};
}

void ScriptedSpeechSession::play(std::stop_token stop)
{
    for (const Step &step : m_script) {
        {
            std::unique_lock lock(m_mutex);
            const auto wait = std::chrono::nanoseconds(static_cast<qint64>(step.delay * 1e9));
            // The predicate stays false, so only the timeout or a stop request ends the wait. A
            // delay of 0.25 waits 250,000,000 nanoseconds.
            m_wake.wait_for(lock, stop, wait, [] { return false; });
            if (stop.stop_requested())
                return;
            // Recorded before the event goes out, so a stop() called in answer to this partial
            // finds its text.
            if (step.event.kind == SpeechEvent::Kind::partial)
                m_lastPartial = step.event.text;
        }
        m_events->yield(step.event);
        if (step.event.kind == SpeechEvent::Kind::final)
            m_events->finish();
    }
}

void ScriptedSpeechSession::stop()
{
    QString text;
    {
        std::lock_guard lock(m_mutex);
        m_stopCalled = true;
    }
    // Requested before the text is read: a step that takes the lock afterwards sees the request
    // and returns without changing m_lastPartial.
    m_task.request_stop();
    {
        std::lock_guard lock(m_mutex);
        // A set but empty text still counts and is delivered as it is. With none set, the last
        // partial stands, or an empty string if there was none.
        text = m_finalOnStop.value_or(m_lastPartial);
    }
    m_events->yield(SpeechEvent::final(text));
    m_events->finish();
}

void ScriptedSpeechSession::cancel()
{
    {
        std::lock_guard lock(m_mutex);
        m_cancelCalled = true;
    }
    m_task.request_stop();
    // The stream ends without a final transcript, which is what sets this apart from stop().
    m_events->finish();
}

std::optional<QStringList> ScriptedSpeechSession::startedWithContext() const
{
    std::lock_guard lock(m_mutex);
    return m_startedWithContext;
}

bool ScriptedSpeechSession::stopCalled() const
{
    std::lock_guard lock(m_mutex);
    return m_stopCalled;
}

bool ScriptedSpeechSession::cancelCalled() const
{
    std::lock_guard lock(m_mutex);
    return m_cancelCalled;
}

std::optional<QString> ScriptedSpeechSession::finalOnStop() const
{
    std::lock_guard lock(m_mutex);
    return m_finalOnStop;
}

void ScriptedSpeechSession::setFinalOnStop(std::optional<QString> text)
{
    std::lock_guard lock(m_mutex);
    m_finalOnStop = std::move(text);
}

void ScriptedSpeechSession::waitUntilPlayed()
{
    // After this join the thread is no longer joinable, so the destructor does not join it again.
    if (m_task.joinable())
        m_task.join();
}

} // namespace vorlune
