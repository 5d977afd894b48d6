#pragma once

#include "core/voice/SpeechEvent.h"

#include <QObject>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace vorlune {

class SpeechEventStream;

// The one consumer of a stream. Dropping it stops delivery at once, also from
// inside one of its own callbacks.
class SpeechEventReader {
public:
    SpeechEventReader() = default;
    ~SpeechEventReader() { stop(); }
    SpeechEventReader(SpeechEventReader &&) noexcept = default;
    SpeechEventReader &operator=(SpeechEventReader &&other) noexcept;
    SpeechEventReader(const SpeechEventReader &) = delete;
    SpeechEventReader &operator=(const SpeechEventReader &) = delete;

    void stop();
    bool isReading() const;

private:
    friend class SpeechEventStream;
    struct State;

    std::weak_ptr<SpeechEventStream> m_stream;
    std::shared_ptr<State> m_state;
};

// An unbounded, ordered stream of speech events. Producers may be on any
// thread; once finished it ignores what is produced. Its one reader gets every
// event on the thread of its context object, through the event loop, never
// inside the producer's call.
class SpeechEventStream : public std::enable_shared_from_this<SpeechEventStream> {
public:
    static std::shared_ptr<SpeechEventStream> make()
    {
        return std::shared_ptr<SpeechEventStream>(new SpeechEventStream);
    }

    void yield(SpeechEvent event);
    void finish();
    bool isFinished() const;

    // onEnd runs once, after the last event. The context must outlive the reader.
    [[nodiscard]] SpeechEventReader read(
        QObject *context, std::function<void(const SpeechEvent &)> onEvent, std::function<void()> onEnd = {});

private:
    friend class SpeechEventReader;
    SpeechEventStream() = default;

    void postLocked();
    void drain(const std::shared_ptr<SpeechEventReader::State> &reader);
    void detach(const std::shared_ptr<SpeechEventReader::State> &reader);

    mutable std::mutex m_mutex;
    std::deque<SpeechEvent> m_buffer;
    bool m_finished = false;
    std::shared_ptr<SpeechEventReader::State> m_reader;
};

} // namespace vorlune
