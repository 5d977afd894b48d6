/*
 * Plays a recorded file into the speech recogniser in place of a microphone. start() decodes the
 * file and hands it over either whole or, when realTimeChunk is set, in timed chunks through
 * feedChunk(). Results come back through the task's callback into m_utterance, which also takes
 * stop and cancel.
 */
#include "core/voice/FileSpeechSession.h"

#include "core/voice/AudioFile.h"

namespace vorlune {

std::shared_ptr<FileSpeechSession> FileSpeechSession::make(
    DecoderPool &decoders, const QString &path, const QLocale &locale, const QString &modelRoot)
{
    // The session must be owned by a shared_ptr, since start() calls weak_from_this().
    return std::shared_ptr<FileSpeechSession>(new FileSpeechSession(decoders, path, locale, modelRoot));
}

FileSpeechSession::FileSpeechSession(
    DecoderPool &decoders, QString path, const QLocale &locale, const QString &modelRoot)
    : m_path(std::move(path))
    , m_recognizer(SpeechRecognizer::make(decoders, locale, modelRoot))
{
}

std::expected<void, SpeechError> FileSpeechSession::start(const QStringList &contextualStrings)
{
    if (!m_recognizer)
        return std::unexpected(SpeechError::recognizerUnavailable(QStringLiteral("?")));
    if (!m_recognizer->isAvailable())
        return std::unexpected(SpeechError::recognizerUnavailable(
            m_recognizer->locale().name().replace(QLatin1Char('_'), QLatin1Char('-'))));

    auto request = std::make_shared<RecognitionRequest>();
    request->contextualStrings = contextualStrings.mid(0, 100);
    // From here on start() returns success, and a failure arrives as the event that ends the
    // utterance.
    m_events->yield(SpeechEvent::listening());
    const auto audio = AudioFile::read(m_path);
    if (!audio) {
        m_utterance.end(SpeechEvent::failure(SpeechError::recognition(audio.error())));
        return {};
    }
    if (!m_recognizer->supportsOnDeviceRecognition()) {
        m_utterance.end(SpeechEvent::failure(SpeechError::recognition(QStringLiteral("The speech model is not installed."))));
        return {};
    }
    // Without pacing the request is complete before the task is made, and m_request stays null.
    if (!realTimeChunk) {
        request->append(audio->data(), audio->size());
        request->endAudio();
    }
    // The callback holds a weak pointer, so a task still running does not keep the session alive
    // and a late result is dropped.
    m_task = m_recognizer->recognitionTask(request,
        [weak = weak_from_this()](std::optional<RecognitionResult> result, std::optional<RecognitionError> error) {
            if (auto self = weak.lock())
                self->m_utterance.take(result, error);
        });
    if (realTimeChunk) {
        m_request = std::move(request);
        m_audio = std::move(*audio);
        m_pace = std::make_unique<QTimer>();
        m_pace->setTimerType(Qt::PreciseTimer);
        QObject::connect(m_pace.get(), &QTimer::timeout, m_pace.get(), [this] { feedChunk(); });
        m_pace->start(static_cast<int>(*realTimeChunk * 1000));
    }
    return {};
}

void FileSpeechSession::feedChunk()
{
    // A chunk is fed when its last sample would have been heard.
    const auto chunk = static_cast<std::size_t>(*realTimeChunk * AudioFile::sampleRate);
    // Zeros stand for silence past the end of the audio. With a chunk of 0.25 s, 4000 samples, and
    // audio of 10000, the third chunk has 2000 real samples and 2000 zeros; later ones are all
    // silence, until the timer is reset.
    std::vector<std::int16_t> samples(chunk, 0);
    if (m_fed < m_audio.size())
        std::copy_n(m_audio.begin() + static_cast<std::ptrdiff_t>(m_fed), std::min(chunk, m_audio.size() - m_fed),
            samples.begin());
    m_request->append(samples.data(), samples.size());
    m_fed += chunk;
}

void FileSpeechSession::stop()
{
    if (m_utterance.hasEnded())
        return;
    // Recorded audio that was all handed over at once has ended already.
    m_pace.reset();
    // The timer is gone by now, so no chunk can be appended after the end of the audio.
    if (m_request)
        m_request->endAudio();
    m_utterance.stop(finalGrace);
}

void FileSpeechSession::cancel()
{
    m_utterance.cancel();
}

void FileSpeechSession::teardown()
{
    m_pace.reset();
    // There is no task when start() failed early or was never called.
    if (m_task)
        m_task->cancel();
}

} // namespace vorlune
