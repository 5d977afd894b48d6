#pragma once

#include "core/voice/SpeechRecognizer.h"
#include "core/voice/SpeechSession.h"
#include "core/voice/SpeechUtterance.h"

#include <QLocale>
#include <QTimer>
#include <memory>
#include <optional>
#include <vector>

namespace vorlune {

// Recognises a recorded WAVE file and ends what was said as the live session
// does (SpeechUtterance): after stop() the audio ends, and the recogniser gets
// finalGrace seconds for its final transcript before the last partial one
// stands. Main thread only; made with make(), since the recogniser holds it
// weakly.
class FileSpeechSession final : public SpeechSession, public std::enable_shared_from_this<FileSpeechSession> {
public:
    // The pool outlives the session.
    static std::shared_ptr<FileSpeechSession> make(DecoderPool &decoders, const QString &path, const QLocale &locale,
        const QString &modelRoot = SpeechModel::defaultRoot);
    ~FileSpeechSession() override = default;

    std::shared_ptr<SpeechEventStream> events() const override { return m_events; }
    std::expected<void, SpeechError> start(const QStringList &contextualStrings) override;
    void stop() override;
    void cancel() override;

    double finalGrace = SpeechUtterance::defaultGrace;
    // The recogniser, for its tuning; none when no model serves the locale.
    SpeechRecognizer *recognizer() const { return m_recognizer.get(); }

    // When set before start(), the recording is fed as a microphone would
    // feed it: in chunks of this many seconds at real-time pace, then silence
    // until the session stops. Unset, it is fed all at once, and stop() only
    // awaits the final transcript.
    std::optional<double> realTimeChunk;
    // Samples fed so far at that pace, silence after the recording included.
    std::size_t fedSamples() const { return m_fed; }

private:
    FileSpeechSession(DecoderPool &decoders, QString path, const QLocale &locale, const QString &modelRoot);
    void feedChunk();
    void teardown();

    std::shared_ptr<SpeechEventStream> m_events = SpeechEventStream::make();
    QString m_path;
    std::unique_ptr<SpeechRecognizer> m_recognizer;
    std::unique_ptr<RecognitionTask> m_task;
    std::shared_ptr<RecognitionRequest> m_request;
    std::vector<std::int16_t> m_audio;
    std::size_t m_fed = 0;
    std::unique_ptr<QTimer> m_pace;
    SpeechUtterance m_utterance{m_events, [this] { teardown(); }};
};

} // namespace vorlune
