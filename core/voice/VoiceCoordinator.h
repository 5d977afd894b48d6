#pragma once

#include "core/catalog/Candidate.h"
#include "core/catalog/MatchContext.h"
#include "core/catalog/VoiceCommand.h"
#include "core/switching/SwitchError.h"
#include "core/voice/SpeechSession.h"
#include "core/common/Clock.h"
#include "core/voice/VoiceHUD.h"
#include "core/voice/VoiceStatus.h"
#include "core/voice/VoiceTuning.h"

#include <QObject>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace vorlune {

// Runs one spoken command at a time, from the press of the voice shortcut to
// the result on the voice panel: permissions, a speech session with the
// desktops' names as vocabulary, the stop after a pause or the cap, the
// decision on each transcript and the switch or command. Main thread only.
class VoiceCoordinator : public QObject {
    Q_OBJECT

public:
    using SwitchOutcome = std::expected<void, SwitchError>;
    using Completion = std::function<void(SwitchOutcome)>;

    // What the coordinator needs of the application. Every closure is called on
    // the main thread; the asynchronous ones call their completion there, once,
    // now or later.
    struct Seams {
        std::function<std::shared_ptr<SpeechSession>()> makeSession;
        std::function<QList<Candidate>()> candidates;
        std::function<MatchContext(bool isPartial)> context;
        std::function<QString(const QString &desktopKey)> nameOf;
        // Switches to the desktop with this key.
        std::function<void(const QString &desktopKey, Completion done)> performSwitch;
        // Next, previous or back.
        std::function<void(VoiceCommand command, Completion done)> performCommand;
        // Answers nothing when listening may begin, else the error to show.
        std::function<void(std::function<void(std::optional<SpeechError>)> done)> checkPermissions;
    };

    struct PendingEarly {
        QString key;
        double since = 0;
        int partials = 0;

        bool operator==(const PendingEarly &) const = default;
    };

    explicit VoiceCoordinator(
        Seams seams, std::shared_ptr<Clock> clock = Clock::system(), QObject *parent = nullptr);
    ~VoiceCoordinator() override;

    VoiceTuning tuning;

    const VoiceStatus &status() const { return m_status; }
    const QString &transcript() const { return m_transcript; }
    float level() const { return m_level; }
    bool isBusy() const { return m_status.isBusy(); }
    int sessionId() const { return m_sessionId; }
    const std::optional<PendingEarly> &pendingEarly() const { return m_pendingEarly; }

    void setHud(std::weak_ptr<VoiceHUD> hud) { m_hud = std::move(hud); }

    void start();
    void cancel();
    void toggle();
    // The number typed while several desktops are offered, from 1.
    void pick(int number);

    // The vocabulary handed to the speech session.
    static QStringList contextualStrings(const QList<Candidate> &candidates);
    static QString label(VoiceCommand command);
    // How long the panel stays after a failure with this message: the usual 2.5
    // seconds, longer only for advice too long to read in that time.
    static double failedPanelSeconds(const QString &message);

signals:
    void statusChanged(const vorlune::VoiceStatus &status);
    void transcriptChanged(const QString &transcript);
    void levelChanged(float level);

private:
    std::shared_ptr<VoiceHUD> hud() const { return m_hud.lock(); }
    void setStatus(VoiceStatus status);
    void setTranscript(const QString &text);
    void setLevel(float value);
    void listen(int id, std::optional<SpeechError> permissionError);
    void handle(const SpeechEvent &event);
    void restartCapTimer();
    void restartSilenceTimer();
    std::unique_ptr<ScheduledCall> stopTimer(double seconds);
    void cancelTimers();
    void teardown();
    void fail(const QString &message);
    // How far the speaker had got when a transcript was heard.
    enum class Heard { interim, settled, endOfSpeech, final };
    void decide(const QString &transcript, Heard heard);
    // Some phrase the recogniser listens for begins with the end of the transcript
    // and goes on ("desktop seven" before "desktop seventeen"): the speaker may
    // only be between two sounds of it.
    bool mayGoOn(const QString &transcript, const QList<Candidate> &candidates) const;
    // The transcript is one of the candidate's phrases, or its number, and nothing longer.
    bool namesExactly(
        const QString &transcript, const Candidate &candidate, const QList<Candidate> &candidates, Heard when) const;
    void earlyAccept(const Candidate &candidate);
    void accept(const Candidate &candidate);
    void finishSwitch(const QString &name, const SwitchOutcome &outcome);
    void finishCommand(const QString &label, const SwitchOutcome &outcome);
    void hideAfter(double seconds);

    Seams m_seams;
    std::shared_ptr<Clock> m_clock;
    std::weak_ptr<VoiceHUD> m_hud;
    VoiceStatus m_status;
    QString m_transcript;
    float m_level = 0;
    std::shared_ptr<SpeechSession> m_session;
    SpeechEventReader m_eventTask;
    std::unique_ptr<ScheduledCall> m_capTask;
    std::unique_ptr<ScheduledCall> m_silenceTask;
    std::unique_ptr<ScheduledCall> m_permissionTimeoutTask;
    std::optional<PendingEarly> m_pendingEarly;
    QString m_lastPartial;
    QList<Candidate> m_ambiguousCandidates;
    int m_sessionId = 0;
    // Completions that arrive after the coordinator is gone find this expired.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace vorlune
