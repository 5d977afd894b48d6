#pragma once

#include "core/voice/SpeechRecognizer.h"
#include "core/voice/SpeechSession.h"

#include <QLocale>
#include <memory>

namespace vorlune {

// Recognises a recorded WAVE file with the rules of the live session; stop()
// ends at once with the last partial transcript. Main thread only; made with
// make(), since the recogniser holds it weakly.
class FileSpeechSession final : public SpeechSession, public std::enable_shared_from_this<FileSpeechSession> {
public:
    static std::shared_ptr<FileSpeechSession> make(
        const QString &path, const QLocale &locale, const QString &modelRoot = SpeechModel::defaultRoot);
    ~FileSpeechSession() override = default;

    std::shared_ptr<SpeechEventStream> events() const override { return m_events; }
    std::expected<void, SpeechError> start(const QStringList &contextualStrings) override;
    void stop() override;
    void cancel() override;

    // The recogniser, for its tuning; none when no model serves the locale.
    SpeechRecognizer *recognizer() const { return m_recognizer.get(); }

private:
    FileSpeechSession(QString path, const QLocale &locale, const QString &modelRoot);
    void handleResult(std::optional<RecognitionResult> result, std::optional<RecognitionError> error);
    void end(SpeechEvent event);

    std::shared_ptr<SpeechEventStream> m_events = SpeechEventStream::make();
    QString m_path;
    std::unique_ptr<SpeechRecognizer> m_recognizer;
    std::unique_ptr<RecognitionTask> m_task;
    QString m_lastPartial;
    bool m_finished = false;
};

} // namespace vorlune
