/*
 * Merges recognition results, errors and a grace timer into one stream of events. Whichever of a
 * final result, an error, the timeout or a cancel comes first sets m_ended, and what arrives later
 * is dropped.
 */
#include "core/voice/SpeechUtterance.h"

namespace vorlune {

SpeechUtterance::SpeechUtterance(std::shared_ptr<SpeechEventStream> events, std::function<void()> teardown)
    : m_events(std::move(events))
    , m_teardown(std::move(teardown))
{
}

void SpeechUtterance::take(const std::optional<RecognitionResult> &result, const std::optional<RecognitionError> &error)
{
    if (m_ended)
        return;
    if (result && result->isFinal) {
        end(SpeechEvent::final(result->text));
        return;
    }
    // An empty partial is told only after a non-empty one or with a flag set; it then replaces the
    // transcript kept for the end.
    if (result && (result->text != m_lastPartial || result->endOfSpeech || result->settled)) {
        m_lastPartial = result->text;
        m_events->yield(SpeechEvent::partial(result->text, result->endOfSpeech, result->settled));
    }
    if (!error)
        return;
    if (!m_stopped && error->code != RecognitionError::cancelled && error->code != RecognitionError::noSpeech)
        end(SpeechEvent::failure(SpeechError::recognition(error->description)));
    else
        end(SpeechEvent::final(m_lastPartial));
}

void SpeechUtterance::stop(double grace)
{
    if (m_ended || m_grace)
        return;
    m_stopped = true;
    m_grace = std::make_unique<QTimer>();
    m_grace->setSingleShot(true);
    QObject::connect(m_grace.get(), &QTimer::timeout, m_grace.get(), [this] {
        if (!m_ended)
            end(SpeechEvent::final(m_lastPartial));
    });
    m_grace->start(static_cast<int>(grace * 1000));
}

void SpeechUtterance::end(SpeechEvent event)
{
    if (m_ended)
        return;
    finish();
    m_events->yield(std::move(event));
    m_events->finish();
}

void SpeechUtterance::cancel()
{
    if (m_ended)
        return;
    finish();
    m_events->finish();
}

void SpeechUtterance::finish()
{
    // Set before the teardown runs, so a call it makes back into end() or cancel() returns at
    // once.
    m_ended = true;
    m_stopped = true;
    if (m_grace) {
        // Deletion waits for the event loop, and until then a running timer could still call into
        // this object.
        m_grace->stop();
        // Not destroyed here: this may run inside its own timeout.
        m_grace.release()->deleteLater();
    }
    if (m_teardown)
        m_teardown();
}

} // namespace vorlune
