/*
 * Feeds captured audio into a recognition request and passes the recogniser's results on as
 * session events. start() checks the recogniser, opens the input, starts capture and only then the
 * recognition task; a failed check, open or capture start returns its error. The capture callback
 * appends samples and yields input levels, while results go through m_utterance, which holds
 * teardown() as its callback. stop() and cancel() reach the main thread through onMain(), and
 * stop() leaves the task running so that a final result can still arrive.
 */
#include "core/voice/LiveSpeechSession.h"

#include "core/voice/AudioLevel.h"

#include <QCoreApplication>
#include <QThread>

namespace vorlune {

namespace {

constexpr qsizetype maxContextualStrings = 100;

QString identifier(const QLocale &locale)
{
    // "en_US" becomes "en-US", the form the errors of start() carry.
    return locale.name().replace(QLatin1Char('_'), QLatin1Char('-'));
}

bool onMainThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

} // namespace

std::shared_ptr<LiveSpeechSession> LiveSpeechSession::make(DecoderPool &decoders, const QLocale &locale,
    const QString &device, const QString &modelRoot, const QString &alsaConfiguration)
{
    return std::shared_ptr<LiveSpeechSession>(
        new LiveSpeechSession(decoders, locale, device, modelRoot, alsaConfiguration));
}

LiveSpeechSession::LiveSpeechSession(DecoderPool &decoders, const QLocale &locale, const QString &device,
    const QString &modelRoot, const QString &alsaConfiguration)
    : m_recognizer(SpeechRecognizer::make(decoders, locale, modelRoot))
    , m_engine(std::make_unique<AudioCapture>(device, alsaConfiguration))
{
}

LiveSpeechSession::~LiveSpeechSession()
{
    // The capture thread must not outlive what its sink reaches.
    m_audioStopped->set();
    m_engine->stop();
}

void LiveSpeechSession::warmUp(const QLocale &locale, const QString &device, const QString &modelRoot)
{
    {
        // The inner scope closes the device before the words are read. A failed open is ignored
        // here, since start() opens the input for itself and reports the failure.
        AudioCapture capture(device);
        (void)capture.open();
    }
    SpeechRecognizer::readCommonWords(locale, modelRoot);
}

std::expected<void, SpeechError> LiveSpeechSession::start(const QStringList &contextualStrings)
{
    // Without a recogniser there is no locale to name, so the error carries a question mark.
    if (!m_recognizer)
        return std::unexpected(SpeechError::recognizerUnavailable(QStringLiteral("?")));
    const QString id = identifier(m_recognizer->locale());
    if (!m_recognizer->isAvailable())
        return std::unexpected(SpeechError::recognizerUnavailable(id));
    if (!m_recognizer->supportsOnDeviceRecognition())
        return std::unexpected(SpeechError::onDeviceUnavailable(id));

    m_request = std::make_shared<RecognitionRequest>();
    // Only the first 100 phrases are kept: of 130 the last 30 are dropped, while a shorter list
    // passes whole.
    m_request->contextualStrings = contextualStrings.mid(0, maxContextualStrings);

    if (!m_engine->open())
        return std::unexpected(SpeechError(SpeechError::Kind::noInputDevice));

    // The tap holds the flag, the request and the stream, never the session.
    AudioCapture::Sink tap = [stopped = m_audioStopped, request = m_request, events = m_events](
                                 const std::int16_t *samples, std::size_t count) {
        // Blocks that arrive once the flag is set are dropped, both as audio and as input level.
        if (stopped->value())
            return;
        request->append(samples, count);
        events->yield(SpeechEvent::inputLevel(AudioLevel::ofSamples(samples, count)));
    };
    m_audioStarted = true;
    if (auto started = m_engine->start(std::move(tap)); !started) {
        m_engine->stop();
        return std::unexpected(SpeechError::audioEngine(started.error()));
    }

    // The session listens once the recogniser hears: the audio said while its model
    // loads is kept and decoded then, and a listening limit counted from the press
    // of the key would spend itself on the loading.
    m_task = m_recognizer->recognitionTask(
        m_request,
        [weak = weak_from_this()](std::optional<RecognitionResult> result, std::optional<RecognitionError> error) {
            // A result that comes after the session is gone finds no owner and is dropped.
            if (auto self = weak.lock())
                self->m_utterance.take(result, error);
        },
        [weak = weak_from_this()] {
            // A model that finishes loading after stop() must not announce that the session
            // listens.
            if (auto self = weak.lock(); self && !self->m_utterance.isStopped())
                self->m_events->yield(SpeechEvent::listening());
        });
    return {};
}

void LiveSpeechSession::onMain(void (LiveSpeechSession::*work)())
{
    if (onMainThread()) {
        (this->*work)();
        return;
    }
    // From another thread the caller returns before the work is done. The queued call holds the
    // session weakly, so it does not prolong its life.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [weak = weak_from_this(), work] {
            if (auto self = weak.lock())
                (self.get()->*work)();
        },
        Qt::QueuedConnection);
}

void LiveSpeechSession::stop()
{
    onMain(&LiveSpeechSession::stopOnMain);
}

void LiveSpeechSession::cancel()
{
    onMain(&LiveSpeechSession::cancelOnMain);
}

void LiveSpeechSession::stopOnMain()
{
    if (m_utterance.hasEnded())
        return;
    // The flag goes first, so the capture callback turns new blocks away before the request is
    // told that its audio has ended.
    m_audioStopped->set();
    if (m_request)
        m_request->endAudio();
    if (m_audioStarted)
        m_engine->stop();
    // The task is not cancelled here, unlike in teardown(): it still owes the final transcript.
    m_utterance.stop(finalGrace);
}

void LiveSpeechSession::cancelOnMain()
{
    m_utterance.cancel();
}

void LiveSpeechSession::teardown()
{
    // Task and request are dropped once released, so a second call skips both. The null checks
    // also cover a session that never got as far as creating them.
    m_audioStopped->set();
    if (m_task) {
        m_task->cancel();
        m_task.reset();
    }
    if (m_request) {
        m_request->endAudio();
        m_request.reset();
    }
    if (m_audioStarted)
        m_engine->stop();
}

} // namespace vorlune
