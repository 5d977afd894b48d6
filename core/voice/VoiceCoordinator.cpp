#include "core/voice/VoiceCoordinator.h"

#include "core/catalog/FuzzyMatcher.h"
#include "core/catalog/Normalizer.h"
#include "core/voice/SpeechGrammar.h"

#include <algorithm>

namespace vorlune {

namespace {

// How long the panel stays after a failure.
constexpr double failedHUDDelay = 2.5;

} // namespace

VoiceCoordinator::VoiceCoordinator(Seams seams, std::shared_ptr<Clock> clock, QObject *parent)
    : QObject(parent)
    , m_seams(std::move(seams))
    , m_clock(std::move(clock))
{
}

VoiceCoordinator::~VoiceCoordinator()
{
    m_eventTask.stop();
    cancelTimers();
    if (m_session)
        m_session->cancel();
}

QStringList VoiceCoordinator::contextualStrings(const QList<Candidate> &candidates)
{
    static const QStringList numbers = {
        QStringLiteral("one"),
        QStringLiteral("two"),
        QStringLiteral("three"),
        QStringLiteral("four"),
        QStringLiteral("five"),
        QStringLiteral("six"),
        QStringLiteral("seven"),
        QStringLiteral("eight"),
        QStringLiteral("nine"),
        QStringLiteral("ten"),
        QStringLiteral("eleven"),
        QStringLiteral("twelve"),
        QStringLiteral("thirteen"),
        QStringLiteral("fourteen"),
        QStringLiteral("fifteen"),
        QStringLiteral("sixteen"),
        QStringLiteral("seventeen"),
        QStringLiteral("eighteen"),
        QStringLiteral("nineteen"),
        QStringLiteral("twenty"),
    };
    QStringList all = {QStringLiteral("next"), QStringLiteral("previous"), QStringLiteral("back"),
        QStringLiteral("desktop"), QStringLiteral("go to"), QStringLiteral("switch to")};
    // Names before numbers: the recogniser keeps only the first strings of a long list.
    for (const Candidate &candidate : candidates)
        all.append(candidate.phrases);
    // Every number up to twenty is heard as itself, so a number without a desktop is
    // no match rather than the nearest name; desktops numbered past twenty too.
    all.append(numbers);
    for (const Candidate &candidate : candidates) {
        if (candidate.userNumber && *candidate.userNumber > numbers.size())
            all.append(QString::number(*candidate.userNumber));
    }
    QStringList kept;
    for (const QString &text : all) {
        if (!kept.contains(text))
            kept.append(text);
    }
    return kept;
}

QString VoiceCoordinator::label(VoiceCommand command)
{
    switch (command) {
    case VoiceCommand::next:
        return QStringLiteral("Next desktop");
    case VoiceCommand::previous:
        return QStringLiteral("Previous desktop");
    case VoiceCommand::back:
        return QStringLiteral("Back");
    }
    return {};
}

void VoiceCoordinator::setStatus(VoiceStatus status)
{
    m_status = std::move(status);
    emit statusChanged(m_status);
    if (auto panel = hud())
        panel->update(m_status, m_transcript, m_level);
}

void VoiceCoordinator::setTranscript(const QString &text)
{
    m_transcript = text;
    emit transcriptChanged(m_transcript);
}

void VoiceCoordinator::setLevel(float value)
{
    m_level = value;
    emit levelChanged(m_level);
}

void VoiceCoordinator::hideAfter(double seconds)
{
    if (auto panel = hud())
        panel->hide(seconds);
}

void VoiceCoordinator::start()
{
    if (isBusy())
        return;
    const int id = ++m_sessionId;
    setTranscript(QString());
    setLevel(0);
    m_lastPartial.clear();
    m_pendingEarly.reset();
    m_ambiguousCandidates.clear();
    setStatus(VoiceStatus::requestingPermissions());
    if (auto panel = hud())
        panel->show();

    if (m_permissionTimeoutTask)
        m_permissionTimeoutTask->cancel();
    m_permissionTimeoutTask = m_clock->schedule(tuning.permissionWait, [this, id] {
        if (m_status == VoiceStatus::requestingPermissions() && m_sessionId == id)
            fail(QStringLiteral("Vorlune is still waiting for permission."));
    });

    auto answered = std::make_shared<bool>(false);
    m_seams.checkPermissions(
        [this, id, answered, alive = std::weak_ptr<bool>(m_alive)](std::optional<SpeechError> error) {
            if (alive.expired() || std::exchange(*answered, true))
                return;
            listen(id, std::move(error));
        });
}

void VoiceCoordinator::listen(int id, std::optional<SpeechError> permissionError)
{
    if (m_permissionTimeoutTask)
        m_permissionTimeoutTask->cancel();
    if (m_sessionId != id || m_status != VoiceStatus::requestingPermissions())
        return;
    if (permissionError) {
        fail(permissionError->description());
        return;
    }
    m_session = m_seams.makeSession();
    if (!m_session) {
        fail(SpeechError(SpeechError::Kind::noInputDevice).description());
        return;
    }
    const auto started = m_session->start(contextualStrings(m_seams.candidates()));
    if (!started) {
        fail(started.error().description());
        return;
    }
    setStatus(VoiceStatus::listening());
    m_eventTask = m_session->events()->read(this, [this, id](const SpeechEvent &event) {
        if (m_sessionId == id)
            handle(event);
    });
}

void VoiceCoordinator::handle(const SpeechEvent &event)
{
    switch (event.kind) {
    case SpeechEvent::Kind::partial:
        if (event.text == m_lastPartial && !event.endOfSpeech && !event.settled)
            return;
        if (event.text != m_lastPartial) {
            m_lastPartial = event.text;
            setTranscript(event.text);
            if (auto panel = hud())
                panel->update(m_status, m_transcript, m_level);
            if (!event.text.isEmpty())
                restartSilenceTimer();
        }
        decide(event.text, event.endOfSpeech ? Heard::endOfSpeech
                               : event.settled ? Heard::settled
                                               : Heard::interim);
        return;
    case SpeechEvent::Kind::final:
        setTranscript(event.text);
        cancelTimers();
        decide(event.text, Heard::final);
        return;
    case SpeechEvent::Kind::level:
        setLevel(event.level);
        if (auto panel = hud())
            panel->update(m_status, m_transcript, m_level);
        return;
    case SpeechEvent::Kind::error:
        cancelTimers();
        fail(event.error.value_or(SpeechError::recognition(QString())).description());
        return;
    case SpeechEvent::Kind::listening:
        // The cap counts from the moment the session hears, which may come well after
        // it started while the recogniser gets ready.
        setStatus(VoiceStatus::listening());
        restartCapTimer();
        return;
    }
}

std::unique_ptr<ScheduledCall> VoiceCoordinator::stopTimer(double seconds)
{
    return m_clock->schedule(seconds, [this] {
        if (m_status == VoiceStatus::listening() && m_session)
            m_session->stop();
    });
}

void VoiceCoordinator::restartCapTimer()
{
    if (m_capTask)
        m_capTask->cancel();
    m_capTask = stopTimer(tuning.cap);
}

void VoiceCoordinator::restartSilenceTimer()
{
    if (m_silenceTask)
        m_silenceTask->cancel();
    m_silenceTask = stopTimer(tuning.silence);
}

void VoiceCoordinator::cancelTimers()
{
    for (auto *task : {&m_capTask, &m_silenceTask, &m_permissionTimeoutTask}) {
        if (*task)
            (*task)->cancel();
        task->reset();
    }
}

void VoiceCoordinator::teardown()
{
    cancelTimers();
    m_eventTask.stop();
    if (auto session = std::exchange(m_session, nullptr))
        session->cancel();
}

void VoiceCoordinator::fail(const QString &message)
{
    teardown();
    setStatus(VoiceStatus::failed(message));
    hideAfter(failedPanelSeconds(message));
}

double VoiceCoordinator::failedPanelSeconds(const QString &message)
{
    // The usual pause reads a sentence of 75 characters; longer advice keeps the panel a
    // second longer per 30 more characters, the pace one reads at.
    constexpr qsizetype readInPause = 75;
    constexpr double charactersPerSecond = 30;
    return failedHUDDelay + double(std::max<qsizetype>(0, message.size() - readInPause)) / charactersPerSecond;
}

void VoiceCoordinator::cancel()
{
    if (!isBusy())
        return;
    if (m_session)
        m_session->cancel();
    cancelTimers();
    setStatus(VoiceStatus::cancelled());
    hideAfter(0);
    m_session.reset();
}

void VoiceCoordinator::toggle()
{
    if (isBusy())
        cancel();
    else
        start();
}

// A partial heard before the speaker stopped may still turn into another
// phrase ("back" is heard early in "project twelve"), so it runs no command.
// Once the decoder hears the speech end, the transcript is read as a final
// one, and a command or a desktop it names exactly is acted on at once; a
// looser match waits for more speech or the final transcript, since the
// speaker may only have paused ("project" before "twelve"). A transcript that
// settled in a short quiet, before the decoder's end of speech, is read the same
// way, unless a longer phrase or number may still follow it: that wait ends at
// the decoder's end of speech, where the speaker has stopped.
void VoiceCoordinator::decide(const QString &transcript, Heard heard)
{
    if (m_status != VoiceStatus::listening())
        return;
    const bool isPartial = heard != Heard::final;
    const QList<Candidate> candidates = m_seams.candidates();
    const MatchContext context = m_seams.context(heard == Heard::interim);
    const MatchOutcome outcome = FuzzyMatcher::match(transcript, candidates, context);
    switch (outcome.kind()) {
    case MatchOutcome::Kind::accepted:
        if (heard == Heard::interim) {
            // A number heard while the speaker goes on may be the start of another
            // ("desktop fourth" is heard on the way to "desktop fourteen"): it waits
            // for the speaker to stop.
            if (!Normalizer::integerValue(Normalizer::stripFillers(Normalizer::spokenForm(transcript))))
                earlyAccept(outcome.candidate());
        }
        else if (heard == Heard::settled && mayGoOn(transcript, candidates))
            return;
        else if (heard == Heard::final || namesExactly(transcript, outcome.candidate(), candidates, heard))
            accept(outcome.candidate());
        return;
    case MatchOutcome::Kind::ambiguous: {
        if (isPartial)
            return;
        teardown();
        m_ambiguousCandidates = outcome.candidates();
        QStringList names;
        for (const Candidate &candidate : m_ambiguousCandidates)
            names.append(m_seams.nameOf(candidate.desktopKey));
        setStatus(VoiceStatus::ambiguous(names));
        hideAfter(tuning.ambiguousHUDDelay);
        return;
    }
    case MatchOutcome::Kind::none:
        if (isPartial)
            return;
        teardown();
        setStatus(VoiceStatus::noMatch());
        hideAfter(tuning.noneHUDDelay);
        return;
    case MatchOutcome::Kind::command: {
        if (heard == Heard::interim || (heard == Heard::settled && mayGoOn(transcript, candidates)))
            return;
        teardown();
        const VoiceCommand command = *outcome.voiceCommand();
        const QString text = label(command);
        setStatus(VoiceStatus::switching(text));
        // A command that ends after the user cancelled, or started listening again,
        // changes nothing of the interaction under way.
        m_seams.performCommand(command, [this, text, id = m_sessionId, alive = std::weak_ptr<bool>(m_alive)](
                                            SwitchOutcome result) {
            if (!alive.expired() && m_sessionId == id)
                finishCommand(text, result);
        });
        return;
    }
    case MatchOutcome::Kind::keepListening:
        return;
    }
}

bool VoiceCoordinator::namesExactly(
    const QString &transcript, const Candidate &candidate, const QList<Candidate> &candidates, Heard when) const
{
    const QString heard = Normalizer::stripFillers(Normalizer::spokenForm(transcript));
    // A number names its desktop once the speaker has stopped; before, only when no
    // longer number of another may follow ("two" heard early in "twenty three").
    if (Normalizer::integerValue(heard))
        return when == Heard::endOfSpeech
            || FuzzyMatcher::match(transcript, candidates, m_seams.context(true)).kind() == MatchOutcome::Kind::accepted;
    return std::any_of(candidate.phrases.begin(), candidate.phrases.end(), [&](const QString &phrase) {
        return Normalizer::stripFillers(Normalizer::spokenForm(phrase)) == heard;
    });
}

bool VoiceCoordinator::mayGoOn(const QString &transcript, const QList<Candidate> &candidates) const
{
    QStringList phrases;
    for (const QString &text : contextualStrings(candidates))
        phrases.append(SpeechGrammar::spokenWords(text));
    const QStringList words = SpeechGrammar::spokenWords(transcript).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (qsizetype first = 0; first < words.size(); ++first) {
        const QString tail = words.mid(first).join(QLatin1Char(' '));
        if (std::any_of(phrases.begin(), phrases.end(),
                [&](const QString &phrase) { return phrase.size() > tail.size() && phrase.startsWith(tail); }))
            return true;
    }
    return false;
}

void VoiceCoordinator::earlyAccept(const Candidate &candidate)
{
    const double now = m_clock->now();
    if (!m_pendingEarly || m_pendingEarly->key != candidate.desktopKey) {
        m_pendingEarly = PendingEarly{candidate.desktopKey, now, 1};
        return;
    }
    const double held = now - m_pendingEarly->since;
    m_pendingEarly->partials += 1;
    if (held >= tuning.earlyAcceptHold || m_pendingEarly->partials >= 2)
        accept(candidate);
}

void VoiceCoordinator::accept(const Candidate &candidate)
{
    teardown();
    const QString name = m_seams.nameOf(candidate.desktopKey);
    setStatus(VoiceStatus::matched(name));
    setStatus(VoiceStatus::switching(name));
    m_seams.performSwitch(
        candidate.desktopKey, [this, name, id = m_sessionId, alive = std::weak_ptr<bool>(m_alive)](SwitchOutcome result) {
            if (!alive.expired() && m_sessionId == id)
                finishSwitch(name, result);
        });
}

void VoiceCoordinator::finishSwitch(const QString &name, const SwitchOutcome &outcome)
{
    if (outcome) {
        setStatus(VoiceStatus::done(name));
        hideAfter(tuning.doneHUDDelay);
    } else if (outcome.error().kind() == SwitchError::Kind::alreadyThere) {
        setStatus(VoiceStatus::alreadyThere(name));
        hideAfter(tuning.doneHUDDelay);
    } else {
        fail(outcome.error().description());
    }
}

void VoiceCoordinator::finishCommand(const QString &label, const SwitchOutcome &outcome)
{
    if (outcome) {
        setStatus(VoiceStatus::done(label));
        hideAfter(tuning.doneHUDDelay);
    } else {
        fail(outcome.error().description());
    }
}

void VoiceCoordinator::pick(int number)
{
    if (m_status.kind != VoiceStatus::Kind::ambiguous || number < 1 || number > m_ambiguousCandidates.size())
        return;
    accept(m_ambiguousCandidates.at(number - 1));
}

} // namespace vorlune

#include "moc_VoiceCoordinator.cpp"
