#pragma once

#include "core/voice/AudioCapture.h"
#include "core/voice/SpeechRecognizer.h"
#include "core/voice/SpeechSession.h"
#include "core/voice/SpeechUtterance.h"

#include <QLocale>
#include <memory>
#include <mutex>

namespace vorlune {

// Listens to the microphone and recognises on this computer. After stop() the
// audio ends at once and the recogniser gets finalGrace seconds for its last
// word before the last partial transcript stands as the final one
// (SpeechUtterance, which a recording's session shares). Used on
// the main thread; stop() and cancel() may come from any thread. Made with
// make(), since the recogniser and the grace timer hold it weakly.
class LiveSpeechSession final : public SpeechSession, public std::enable_shared_from_this<LiveSpeechSession> {
public:
    // The locale as resolved by SpeechAvailability::locale().
    // device and alsaConfiguration as AudioCapture takes them; the pool outlives the session.
    static std::shared_ptr<LiveSpeechSession> make(DecoderPool &decoders, const QLocale &locale,
        const QString &device = QStringLiteral("default"), const QString &modelRoot = SpeechModel::defaultRoot,
        const QString &alsaConfiguration = {});
    ~LiveSpeechSession() override;

    std::shared_ptr<SpeechEventStream> events() const override { return m_events; }
    std::expected<void, SpeechError> start(const QStringList &contextualStrings) override;
    void stop() override;
    void cancel() override;

    double finalGrace = SpeechUtterance::defaultGrace;
    // The recogniser, for its tuning; none when no model serves the locale.
    SpeechRecognizer *recognizer() const { return m_recognizer.get(); }

    // Opens the audio input once and closes it, and reads the language's common words
    // for the recogniser, so the first spoken command pays for neither. The
    // recogniser's model (about 20 MB) is not kept: the first command loads it in a
    // fraction of the time a name takes to say, while the audio waits. Blocks: call it
    // off the main thread.
    static void warmUp(const QLocale &locale, const QString &device = QStringLiteral("default"),
        const QString &modelRoot = SpeechModel::defaultRoot);

private:
    class Flag {
    public:
        bool value() const
        {
            std::lock_guard lock(m_mutex);
            return m_value;
        }
        void set()
        {
            std::lock_guard lock(m_mutex);
            m_value = true;
        }

    private:
        mutable std::mutex m_mutex;
        bool m_value = false;
    };

    LiveSpeechSession(DecoderPool &decoders, const QLocale &locale, const QString &device, const QString &modelRoot,
        const QString &alsaConfiguration);
    void stopOnMain();
    void cancelOnMain();
    void teardown();
    // Runs now on the main thread, else queued there; nothing once the session is gone.
    void onMain(void (LiveSpeechSession::*work)());

    std::shared_ptr<SpeechEventStream> m_events = SpeechEventStream::make();
    std::unique_ptr<SpeechRecognizer> m_recognizer;
    std::unique_ptr<AudioCapture> m_engine;
    std::shared_ptr<RecognitionRequest> m_request;
    std::unique_ptr<RecognitionTask> m_task;
    SpeechUtterance m_utterance{m_events, [this] { teardown(); }};
    std::shared_ptr<Flag> m_audioStopped = std::make_shared<Flag>();
    bool m_audioStarted = false;
};

} // namespace vorlune
