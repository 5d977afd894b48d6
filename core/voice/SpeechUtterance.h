#pragma once

#include "core/voice/SpeechEventStream.h"
#include "core/voice/SpeechRecognizer.h"

#include <QTimer>
#include <functional>
#include <memory>

namespace vorlune {

// How a speech session ends what was said, the same whether the audio comes
// from the microphone or a recording: the recogniser's final result ends it;
// once the audio is stopped the recogniser has a grace for its last word, after
// which the last partial transcript stands as the final one; an error ends it
// with a failure while the audio still runs, else with that last partial.
// Partial results are told on the stream as they change. Main thread only.
class SpeechUtterance {
public:
    // How long the recogniser has after the audio stops, by default.
    static constexpr double defaultGrace = 1.2;

    // `teardown` stops the session's audio and recognition; it runs once, when the
    // utterance ends or is cancelled, before the last event is told.
    SpeechUtterance(std::shared_ptr<SpeechEventStream> events, std::function<void()> teardown);
    SpeechUtterance(const SpeechUtterance &) = delete;
    SpeechUtterance &operator=(const SpeechUtterance &) = delete;

    bool hasEnded() const { return m_ended; }
    bool isStopped() const { return m_stopped; }

    // Each result or error of the recognition.
    void take(const std::optional<RecognitionResult> &result, const std::optional<RecognitionError> &error);
    // The audio has stopped: the final result is awaited `grace` seconds from the first stop.
    void stop(double grace);
    // Ends at once with this event.
    void end(SpeechEvent event);
    // Ends without telling anything more.
    void cancel();

private:
    void finish();

    std::shared_ptr<SpeechEventStream> m_events;
    std::function<void()> m_teardown;
    QString m_lastPartial;
    std::unique_ptr<QTimer> m_grace;
    bool m_stopped = false;
    bool m_ended = false;
};

} // namespace vorlune
