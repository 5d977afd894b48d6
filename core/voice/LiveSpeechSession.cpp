#include "core/voice/LiveSpeechSession.h"

#include "core/voice/AudioLevel.h"

#include <QCoreApplication>
#include <QThread>

namespace vorlune {

namespace {

constexpr qsizetype maxContextualStrings = 100;

QString identifier(const QLocale &locale)
{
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

void LiveSpeechSession::warmUp(const QString &device)
{
    AudioCapture capture(device);
    (void)capture.open();
}

std::expected<void, SpeechError> LiveSpeechSession::start(const QStringList &contextualStrings)
{
    if (!m_recognizer)
        return std::unexpected(SpeechError::recognizerUnavailable(QStringLiteral("?")));
    const QString id = identifier(m_recognizer->locale());
    if (!m_recognizer->isAvailable())
        return std::unexpected(SpeechError::recognizerUnavailable(id));
    if (!m_recognizer->supportsOnDeviceRecognition())
        return std::unexpected(SpeechError::onDeviceUnavailable(id));

    m_request = std::make_shared<RecognitionRequest>();
    m_request->contextualStrings = contextualStrings.mid(0, maxContextualStrings);

    if (!m_engine->open())
        return std::unexpected(SpeechError(SpeechError::Kind::noInputDevice));

    // The tap holds the flag, the request and the stream, never the session.
    AudioCapture::Sink tap = [stopped = m_audioStopped, request = m_request, events = m_events](
                                 const std::int16_t *samples, std::size_t count) {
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
            if (auto self = weak.lock())
                self->handleResult(std::move(result), std::move(error));
        },
        [weak = weak_from_this()] {
            if (auto self = weak.lock(); self && !self->m_finished && !self->m_audioStopped->value())
                self->m_events->yield(SpeechEvent::listening());
        });
    return {};
}

void LiveSpeechSession::handleResult(std::optional<RecognitionResult> result, std::optional<RecognitionError> error)
{
    if (m_finished)
        return;
    if (result && result->isFinal) {
        end(SpeechEvent::final(result->text));
        return;
    }
    if (result && (result->text != m_lastPartial || result->endOfSpeech || result->settled)) {
        m_lastPartial = result->text;
        m_events->yield(SpeechEvent::partial(result->text, result->endOfSpeech, result->settled));
    }
    if (!error)
        return;
    if (!m_audioStopped->value() && error->code != RecognitionError::cancelled
        && error->code != RecognitionError::noSpeech)
        end(SpeechEvent::failure(SpeechError::recognition(error->description)));
    else
        end(SpeechEvent::final(m_lastPartial));
}

void LiveSpeechSession::end(SpeechEvent event)
{
    m_finished = true;
    teardown();
    m_events->yield(std::move(event));
    m_events->finish();
}

void LiveSpeechSession::onMain(void (LiveSpeechSession::*work)())
{
    if (onMainThread()) {
        (this->*work)();
        return;
    }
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
    if (m_finished)
        return;
    m_audioStopped->set();
    if (m_request)
        m_request->endAudio();
    if (m_audioStarted)
        m_engine->stop();
    m_graceTimer.reset();
    m_graceTimer = std::make_unique<QTimer>();
    m_graceTimer->setSingleShot(true);
    QObject::connect(m_graceTimer.get(), &QTimer::timeout, m_graceTimer.get(), [weak = weak_from_this()] {
        if (auto self = weak.lock())
            self->graceEnded();
    });
    m_graceTimer->start(static_cast<int>(finalGrace * 1000));
}

void LiveSpeechSession::graceEnded()
{
    if (!m_finished)
        end(SpeechEvent::final(m_lastPartial));
}

void LiveSpeechSession::cancelOnMain()
{
    if (m_finished)
        return;
    m_finished = true;
    teardown();
    m_events->finish();
}

void LiveSpeechSession::teardown()
{
    m_audioStopped->set();
    if (m_graceTimer) {
        m_graceTimer->stop();
        // Not destroyed here: this may run inside its own timeout.
        m_graceTimer.release()->deleteLater();
    }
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
