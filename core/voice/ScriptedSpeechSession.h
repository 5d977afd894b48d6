#pragma once

#include "core/voice/SpeechSession.h"

#include <QList>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace vorlune {

// Plays a fixed list of timed events and records how it was driven, so the
// voice coordinator can run without a microphone.
class ScriptedSpeechSession final : public SpeechSession {
public:
    struct Step {
        double delay = 0; // seconds before the event; finite, zero or more
        SpeechEvent event;
    };

    explicit ScriptedSpeechSession(QList<Step> script, std::optional<QString> finalOnStop = std::nullopt);
    ~ScriptedSpeechSession() override;

    std::shared_ptr<SpeechEventStream> events() const override { return m_events; }
    std::expected<void, SpeechError> start(const QStringList &contextualStrings) override;
    void stop() override;
    void cancel() override;

    std::optional<QStringList> startedWithContext() const;
    bool stopCalled() const;
    bool cancelCalled() const;
    std::optional<QString> finalOnStop() const;
    void setFinalOnStop(std::optional<QString> text);
    // Blocks until the script has played to its end or was cut short.
    void waitUntilPlayed();

private:
    void play(std::stop_token stop);

    std::shared_ptr<SpeechEventStream> m_events = SpeechEventStream::make();
    const QList<Step> m_script;
    std::jthread m_task;
    mutable std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::optional<QStringList> m_startedWithContext;
    bool m_stopCalled = false;
    bool m_cancelCalled = false;
    std::optional<QString> m_finalOnStop;
    QString m_lastPartial;
};

} // namespace vorlune
