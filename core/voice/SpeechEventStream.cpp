/*
 * Buffers events from any thread and hands them in order to one reader, on the thread of its
 * context object. yield() and finish() change the buffer under the mutex and queue a drain() on
 * that thread, which calls the reader back. Events yielded before read() wait in the buffer, and
 * the end is reported only once the buffer is empty.
 */
#include "core/voice/SpeechEventStream.h"

#include <QMetaObject>

namespace vorlune {

struct SpeechEventReader::State {
    QObject *context = nullptr;
    std::function<void(const SpeechEvent &)> onEvent;
    std::function<void()> onEnd;
    // True while a drain() is queued or running for this reader, so that no second one is queued.
    bool posted = false;
    bool active = true;
};

SpeechEventReader &SpeechEventReader::operator=(SpeechEventReader &&other) noexcept
{
    if (this != &other) {
        // The reading held so far is ended first, or its callbacks would stay attached to the old
        // stream.
        stop();
        m_stream = std::move(other.m_stream);
        m_state = std::move(other.m_state);
    }
    return *this;
}

void SpeechEventReader::stop()
{
    if (!m_state)
        return;
    // The stream may be gone already; then only the reader's own state is left to clear.
    if (auto stream = m_stream.lock())
        stream->detach(m_state);
    m_state->active = false;
    m_state.reset();
    m_stream.reset();
}

bool SpeechEventReader::isReading() const
{
    return m_state && m_state->active;
}

void SpeechEventStream::yield(SpeechEvent event)
{
    std::lock_guard lock(m_mutex);
    if (m_finished)
        return;
    m_buffer.push_back(std::move(event));
    postLocked();
}

void SpeechEventStream::finish()
{
    std::lock_guard lock(m_mutex);
    if (m_finished)
        return;
    // Buffered events are kept and still delivered; only later ones are refused.
    m_finished = true;
    postLocked();
}

bool SpeechEventStream::isFinished() const
{
    std::lock_guard lock(m_mutex);
    return m_finished;
}

SpeechEventReader SpeechEventStream::read(
    QObject *context, std::function<void(const SpeechEvent &)> onEvent, std::function<void()> onEnd)
{
    auto state = std::make_shared<SpeechEventReader::State>();
    state->context = context;
    state->onEvent = std::move(onEvent);
    state->onEnd = std::move(onEnd);
    {
        std::lock_guard lock(m_mutex);
        // A new reader replaces the former one, whose onEnd is not called.
        if (m_reader)
            m_reader->active = false;
        m_reader = state;
        // Without this, events buffered earlier or an end already reached would wait for another
        // yield() that may not come.
        if (!m_buffer.empty() || m_finished)
            postLocked();
    }
    SpeechEventReader reader;
    reader.m_stream = weak_from_this();
    reader.m_state = std::move(state);
    return reader;
}

void SpeechEventStream::postLocked()
{
    // Three events yielded before the context's event loop runs queue one call, which delivers all
    // three.
    if (!m_reader || m_reader->posted)
        return;
    m_reader->posted = true;
    // The reader stays attached only while its context lives, so the pointer is good here.
    QMetaObject::invokeMethod(
        m_reader->context,
        [weak = weak_from_this(), reader = m_reader] {
            if (auto stream = weak.lock())
                stream->drain(reader);
        },
        Qt::QueuedConnection);
}

void SpeechEventStream::drain(const std::shared_ptr<SpeechEventReader::State> &reader)
{
    for (;;) {
        std::unique_lock lock(m_mutex);
        // Checked anew for each event, since a callback may have stopped this reader or attached
        // another.
        if (m_reader != reader || !reader->active)
            return;
        if (!m_buffer.empty()) {
            SpeechEvent event = std::move(m_buffer.front());
            m_buffer.pop_front();
            // The callback runs unlocked, so it can call yield(), finish() or stop() without a
            // deadlock.
            lock.unlock();
            if (reader->onEvent)
                reader->onEvent(event);
            continue;
        }
        // Cleared under the same lock that found the buffer empty, so an event yielded right after
        // this queues a new call.
        reader->posted = false;
        if (!m_finished)
            return;
        // Detached before onEnd runs, so the end is reported once and onEnd may start a new read.
        m_reader.reset();
        reader->active = false;
        lock.unlock();
        if (reader->onEnd)
            reader->onEnd();
        return;
    }
}

void SpeechEventStream::detach(const std::shared_ptr<SpeechEventReader::State> &reader)
{
    std::lock_guard lock(m_mutex);
    // A reader that was already replaced must not detach its successor.
    if (m_reader == reader)
        m_reader.reset();
}

} // namespace vorlune
