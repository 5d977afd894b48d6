#include "core/voice/AudioFile.h"
#include "core/voice/DecoderPool.h"
#include "core/voice/FileSpeechSession.h"
#include "core/voice/LiveSpeechSession.h"
#include "core/catalog/FuzzyMatcher.h"
#include "core/voice/VoiceCoordinator.h"

#include "VoiceTestSupport.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <optional>
#include <thread>
#include <gtest/gtest.h>

namespace vorlune {
namespace {

const QLocale english(QLocale::English, QLocale::UnitedStates);

// What a session tells when it listens and then cannot recognise anything.
QList<SpeechEvent> listeningThenFailing(const QString &reason)
{
    return {SpeechEvent::listening(), SpeechEvent::failure(SpeechError::recognition(reason))};
}

const QList<Candidate> desktops{
    {"work", DisplayId::main(), 0, 1, {"Work"}},
    {"mail", DisplayId::main(), 1, 2, {"Mail"}},
    {"music", DisplayId::main(), 2, 3, {"Music"}},
    // Not in the recogniser's dictionary: pronounced from the synthesiser's lexicon.
    {"zorblax", DisplayId::main(), 3, 4, {"Zorblax"}},
};

// Four desktops, two of them named.
const QList<Candidate> four{
    {"code", DisplayId::main(), 0, 1, {"Code"}},
    {"music", DisplayId::main(), 1, 2, {"Music"}},
    {"three", DisplayId::main(), 2, 3, {"Desktop 3"}},
    {"four", DisplayId::main(), 3, 4, {"Desktop 4"}},
};

// A session on the clip at `path`. What is heard is checked here, not how fast: a busy
// machine may take seconds to decode, so the recogniser's watchdog waits long.
std::shared_ptr<FileSpeechSession> sessionOn(DecoderPool &decoders, const QString &path)
{
    auto session = FileSpeechSession::make(decoders, path, english);
    session->recognizer()->watchdog = 60.0;
    return session;
}

// Starts `session` on `vocabulary` and gives the events it tells until its stream ends.
QList<SpeechEvent> heardFrom(SpeechSession &session, const QStringList &vocabulary)
{
    const auto started = session.start(vocabulary);
    EXPECT_TRUE(started) << "the session did not start";
    return started ? test::collect(session.events()) : QList<SpeechEvent>{};
}

// Spoken test audio, made with the speech synthesiser the recogniser understands.
class SpokenAudio {
public:
    QString say(const QString &text, const QString &voice = QStringLiteral("slt"))
    {
        const QString path = m_dir.filePath(QString::number(m_count++) + ".wav");
        QProcess flite;
        flite.start(QStringLiteral("flite"), {"-voice", voice, "-t", text, "-o", path});
        EXPECT_TRUE(flite.waitForFinished(30000)) << "flite is needed for the speech tests";
        EXPECT_EQ(flite.exitCode(), 0);
        return path;
    }
    QString silence()
    {
        const QString path = m_dir.filePath("silence.wav");
        test::writeWave(path, 16000, 1, std::vector<std::int16_t>(32000, 0));
        return path;
    }

private:
    QTemporaryDir m_dir;
    int m_count = 0;
};

// Hands each event but the levels to `onEvent` until the session's stream ends
// (or 20 seconds pass) and gives them back in order.
QList<SpeechEvent> readUntilEnded(SpeechSession &session, const std::function<void(const SpeechEvent &)> &onEvent)
{
    QList<SpeechEvent> events;
    QObject context;
    bool ended = false;
    SpeechEventReader reader = session.events()->read(
        &context,
        [&](const SpeechEvent &event) {
            if (event.kind == SpeechEvent::Kind::level)
                return;
            events.append(event);
            onEvent(event);
        },
        [&] { ended = true; });
    // Loading the model alone takes seconds on a busy machine: the margin only
    // ends a session that would never end.
    QDeadlineTimer deadline(60000);
    while (!ended && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    EXPECT_TRUE(ended);
    return events;
}

SpeechEvent lastOf(const QList<SpeechEvent> &events)
{
    return events.isEmpty() ? SpeechEvent::partial("<no events>") : events.last();
}

// Each test decodes with a pool of its own, which waits for the test's decodes at its end.
class SpeechTest : public ::testing::Test {
protected:
    DecoderPool decoders;
};
class FileSpeechSessionTest : public SpeechTest {};
class LiveSpeechSessionTest : public SpeechTest {};
class VoiceCoordinatorSpeechTest : public SpeechTest {};

TEST_F(FileSpeechSessionTest, RecognisesSpokenNamesAndCommands)
{
    SpokenAudio audio;
    const QStringList vocabulary = VoiceCoordinator::contextualStrings(desktops);
    const struct {
        QString said;
        QString heard;
    } cases[] = {
        {"go to mail", "go to mail"},
        {"desktop three", "desktop three"},
        {"next desktop", "next desktop"},
        {"switch to zorblax", "switch to zorblax"},
        {"music", "the music"},
        // Outside the vocabulary: heard as nothing.
        {"banana pancake with syrup", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.said.toStdString());
        auto session = sessionOn(decoders, audio.say(c.said));
        ASSERT_TRUE(session->start(vocabulary));
        bool ended = false;
        const QList<SpeechEvent> events = test::collect(session->events(), 60000, &ended);
        EXPECT_TRUE(ended);
        ASSERT_FALSE(events.isEmpty());
        EXPECT_EQ(events.first(), SpeechEvent::listening());
        EXPECT_EQ(lastOf(events), SpeechEvent::final(c.heard));
        for (const SpeechEvent &event : events.mid(1, events.size() - 2))
            EXPECT_EQ(event.kind, SpeechEvent::Kind::partial);
    }
}

// Fed as a microphone would feed it, the end of speech is heard while the audio
// goes on, so the command is known before anyone stops the session, and not before
// it is said: here after a second of silence.
TEST_F(FileSpeechSessionTest, RecordingAtRealTimePaceTellsWhereTheSpeechEnds)
{
    SpokenAudio audio;
    const auto speech = AudioFile::read(audio.say("go to mail"));
    ASSERT_TRUE(speech);
    std::vector<std::int16_t> samples(AudioFile::sampleRate, 0);
    samples.insert(samples.end(), speech->begin(), speech->end());
    QTemporaryDir dir;
    test::writeWave(dir.filePath("late.wav"), AudioFile::sampleRate, 1, samples);
    auto session = sessionOn(decoders, dir.filePath("late.wav"));
    session->realTimeChunk = 0.1;
    QElapsedTimer sinceStart;
    sinceStart.start();
    ASSERT_TRUE(session->start(VoiceCoordinator::contextualStrings(desktops)));
    std::optional<qint64> endHeardAfter;
    QList<SpeechEvent> partials;
    for (const SpeechEvent &event : readUntilEnded(*session, [&](const SpeechEvent &event) {
             if (event.endOfSpeech && !endHeardAfter) {
                 endHeardAfter = sinceStart.elapsed();
                 session->stop();
             }
         })) {
        if (event.kind == SpeechEvent::Kind::partial)
            partials.append(event);
    }
    ASSERT_FALSE(partials.isEmpty());
    EXPECT_EQ(partials.last(), SpeechEvent::partial("go to mail", true));
    ASSERT_TRUE(endHeardAfter);
    EXPECT_GE(*endHeardAfter, 1000);
}

TEST_F(FileSpeechSessionTest, SilenceEndsWithAnEmptyFinal)
{
    SpokenAudio audio;
    auto session = sessionOn(decoders, audio.silence());
    EXPECT_EQ(heardFrom(*session, VoiceCoordinator::contextualStrings(desktops)),
              (QList<SpeechEvent>{SpeechEvent::listening(), SpeechEvent::final("")}));
}

TEST_F(FileSpeechSessionTest, UnreadableFileIsARecognitionError)
{
    auto session = FileSpeechSession::make(decoders, "/nonexistent/clip.wav", english);
    EXPECT_EQ(heardFrom(*session, {"work"}), listeningThenFailing("Cannot read the audio file /nonexistent/clip.wav."));
}

// A stop ends the audio, and what was said is the recogniser's final transcript of
// all it heard, as with the microphone: here the whole recording, handed over at once.
TEST_F(FileSpeechSessionTest, StopAwaitsTheFinalTranscriptAndCancelEndsWithoutEvent)
{
    SpokenAudio audio;
    const QString clip = audio.say("go to work");
    auto stopped = sessionOn(decoders, clip);
    stopped->finalGrace = 60;
    ASSERT_TRUE(stopped->start({"go to", "work"}));
    stopped->stop();
    stopped->stop();
    const QList<SpeechEvent> events = test::collect(stopped->events());
    ASSERT_FALSE(events.isEmpty());
    EXPECT_EQ(events.first(), SpeechEvent::listening());
    EXPECT_EQ(events.last(), SpeechEvent::final("go to work"));

    auto cancelled = sessionOn(decoders, clip);
    ASSERT_TRUE(cancelled->start({"go to", "work"}));
    cancelled->cancel();
    EXPECT_EQ(test::collect(cancelled->events()), QList<SpeechEvent>{SpeechEvent::listening()});
}

TEST_F(FileSpeechSessionTest, LanguageWithoutAModelCannotStart)
{
    auto session = FileSpeechSession::make(decoders, "clip.wav", QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(session->start({}).error(), SpeechError::recognizerUnavailable("?"));
}

// The warm-up reads, on a thread of its own, what the first recognition reads: a
// command said meanwhile is heard as said; with no model, it has nothing to read.
TEST_F(LiveSpeechSessionTest, ACommandSaidWhileTheWarmUpReadsIsHeardAsSaid)
{
    SpokenAudio audio;
    const QString clip = audio.say("go to mail");
    std::thread warmUp([] { LiveSpeechSession::warmUp(english, "null"); });
    auto session = sessionOn(decoders, clip);
    const QList<SpeechEvent> events = heardFrom(*session, VoiceCoordinator::contextualStrings(desktops));
    warmUp.join();
    EXPECT_EQ(lastOf(events), SpeechEvent::final("go to mail"));

    QTemporaryDir noModels;
    LiveSpeechSession::warmUp(QLocale(QLocale::German, QLocale::Germany), "null");
    LiveSpeechSession::warmUp(english, "hw:97,0", noModels.path());
}

TEST_F(LiveSpeechSessionTest, ReportsWhyItCannotListen)
{
    QTemporaryDir noModels;
    EXPECT_EQ(LiveSpeechSession::make(decoders, QLocale(QLocale::German, QLocale::Germany))->start({}).error(),
        SpeechError::recognizerUnavailable("?"));
    EXPECT_EQ(LiveSpeechSession::make(decoders, english, "default", noModels.path())->start({}).error(),
        SpeechError::onDeviceUnavailable("en-US"));

    auto session = LiveSpeechSession::make(decoders, english, "hw:97,0");
    EXPECT_EQ(session->start({"work"}).error(), SpeechError(SpeechError::Kind::noInputDevice));
    session->cancel();
    bool ended = false;
    EXPECT_TRUE(test::collect(session->events(), 5000, &ended).isEmpty());
    EXPECT_TRUE(ended);
}

// ALSA's null device captures endless silence, so the whole path runs without a microphone.
TEST_F(LiveSpeechSessionTest, StopWithNothingSaidEndsWithAnEmptyFinal)
{
    auto session = LiveSpeechSession::make(decoders, english, "null");
    session->finalGrace = 0.2;
    ASSERT_TRUE(session->start(VoiceCoordinator::contextualStrings(desktops)));
    session->stop();
    session->stop();
    bool ended = false;
    const QList<SpeechEvent> events = test::collect(session->events(), 10000, &ended);
    EXPECT_TRUE(ended);
    ASSERT_FALSE(events.isEmpty());
    // Stopped before its recogniser was ready, the session never said it listens.
    EXPECT_EQ(events.last(), SpeechEvent::final(""));
    for (const SpeechEvent &event : events.mid(0, events.size() - 1))
        EXPECT_EQ(event, SpeechEvent::inputLevel(0));
}

// An ALSA configuration whose device "recording" plays the clip into the capture
// path (at once, then silence), through the file plugin; the raw audio goes in `dir`.
// Once the file ends the plugin repeats its last period, so the clip ends in a
// second of silence, as a microphone's does, not in a buzz of its quiet tail.
QString recordingDevice(const QString &clip, const QTemporaryDir &dir)
{
    const auto samples = AudioFile::read(clip);
    EXPECT_TRUE(samples);
    QFile raw(dir.filePath(QFileInfo(clip).completeBaseName() + ".raw"));
    EXPECT_TRUE(raw.open(QIODevice::WriteOnly));
    if (samples) {
        std::vector<std::int16_t> played = *samples;
        played.resize(played.size() + AudioFile::sampleRate);
        raw.write(reinterpret_cast<const char *>(played.data()), static_cast<qint64>(played.size() * 2));
    }
    raw.close();
    return QStringLiteral("pcm.recording { type file slave { pcm { type null } } "
                          "file \"/dev/null\" infile \"%1\" format \"raw\" }")
        .arg(raw.fileName());
}

// A session started on the device "recording" of `configuration`, listening for the
// names of `candidates`, that gives the final result a short grace after a stop.
std::shared_ptr<LiveSpeechSession> listeningTo(
    DecoderPool &decoders, const QString &configuration, const QList<Candidate> &candidates)
{
    auto session = LiveSpeechSession::make(decoders, english, "recording", SpeechModel::defaultRoot, configuration);
    session->finalGrace = 0.3;
    EXPECT_TRUE(session->start(VoiceCoordinator::contextualStrings(candidates))) << "the session did not start";
    return session;
}

TEST_F(LiveSpeechSessionTest, HearsSpeechFromTheInputDevice)
{
    SpokenAudio audio;
    QTemporaryDir dir;
    auto session = listeningTo(decoders, recordingDevice(audio.say("go to work"), dir), desktops);
    const QList<SpeechEvent> events = readUntilEnded(*session, [&](const SpeechEvent &event) {
        if (event.endOfSpeech)
            session->stop();
    });
    ASSERT_FALSE(events.isEmpty());
    EXPECT_EQ(events.first(), SpeechEvent::listening());
    EXPECT_EQ(events.last(), SpeechEvent::final("go to work"));
}

// "forty" may be heard as "four" on the way, and then as speech outside the
// vocabulary. Stopped as the voice coordinator stops it, a moment after the last
// partial transcript (or at its listening cap when none came), with a backlog that
// keeps the final result from coming within the grace, the session must not end
// with the phrase it heard on the way.
TEST_F(LiveSpeechSessionTest, APhraseHeardOnTheWayIsNotWhatWasSaid)
{
    SpokenAudio audio;
    QTemporaryDir dir;
    auto session = listeningTo(decoders, recordingDevice(audio.say("forty"), dir), four);
    QTimer silence;
    silence.setSingleShot(true);
    QObject::connect(&silence, &QTimer::timeout, [&] { session->stop(); });
    QTimer cap;
    cap.setSingleShot(true);
    QObject::connect(&cap, &QTimer::timeout, [&] { session->stop(); });
    const QList<SpeechEvent> events = readUntilEnded(*session, [&](const SpeechEvent &event) {
        if (event.kind == SpeechEvent::Kind::listening)
            cap.start(5000);
        if (event.kind == SpeechEvent::Kind::partial && !event.text.isEmpty())
            silence.start(1200);
    });
    ASSERT_FALSE(events.isEmpty());
    EXPECT_EQ(events.last(), SpeechEvent::final(""));
}

TEST_F(LiveSpeechSessionTest, CancelWhileListeningEndsWithoutFinal)
{
    auto session = LiveSpeechSession::make(decoders, english, "null");
    ASSERT_TRUE(session->start({"work"}));
    session->cancel();
    session->stop();
    bool ended = false;
    const QList<SpeechEvent> events = test::collect(session->events(), 10000, &ended);
    EXPECT_TRUE(ended);
    for (const SpeechEvent &event : events)
        EXPECT_TRUE(event.kind == SpeechEvent::Kind::listening || event.kind == SpeechEvent::Kind::level);
}

TEST_F(FileSpeechSessionTest, DecodeThatOutlivesItsWatchdogFails)
{
    // A minute of noise takes far longer to decode than a watchdog of no time.
    QTemporaryDir dir;
    std::vector<std::int16_t> noise(16000 * 60);
    std::uint32_t seed = 1;
    for (auto &sample : noise) {
        seed = seed * 1664525u + 1013904223u;
        sample = static_cast<std::int16_t>(static_cast<int>(seed >> 20) - 2048);
    }
    test::writeWave(dir.filePath("noise.wav"), 16000, 1, noise);
    auto session = FileSpeechSession::make(decoders, dir.filePath("noise.wav"), english);
    session->recognizer()->watchdog = 0;
    EXPECT_EQ(heardFrom(*session, {"work"}), listeningThenFailing("The recogniser did not finish in time."));
}

// Where the speaker stops: the last sample louder than 1/64 of full scale.
std::size_t speechEndOf(const std::vector<std::int16_t> &samples)
{
    for (std::size_t i = samples.size(); i > 0; --i) {
        if (std::abs(samples[i - 1]) > 512)
            return i;
    }
    return 0;
}

// Says the clip into a coordinator through a session fed as a microphone feeds it,
// and checks that the switch or command it starts is `outcome` and comes once the
// session has fed the speech's last sound. A busy machine only delays the decision,
// so it may hide an early one, never show one that is not.
void expectActedAfterSpeech(DecoderPool &decoders, const QString &clip, const QList<Candidate> &candidates,
    const QString &outcome)
{
    const auto samples = AudioFile::read(clip);
    ASSERT_TRUE(samples);
    const std::size_t speechEnd = speechEndOf(*samples);
    std::shared_ptr<FileSpeechSession> session;
    QString acted;
    std::optional<std::size_t> heardWhenActed;
    VoiceCoordinator::Seams seams;
    seams.makeSession = [&] {
        session = sessionOn(decoders, clip);
        session->realTimeChunk = 0.064;
        return session;
    };
    seams.candidates = [&] { return candidates; };
    seams.context = [](bool isPartial) {
        return MatchContext{std::nullopt, std::nullopt, isPartial, MatchContext::Mode::voice};
    };
    seams.nameOf = [](const QString &key) { return key; };
    seams.performSwitch = [&](const QString &key, VoiceCoordinator::Completion done) {
        acted = key;
        heardWhenActed = session->fedSamples();
        done({});
    };
    seams.performCommand = [&](VoiceCommand command, VoiceCoordinator::Completion done) {
        acted = VoiceCoordinator::label(command);
        heardWhenActed = session->fedSamples();
        done({});
    };
    seams.checkPermissions = [](auto done) { done(std::nullopt); };
    VoiceCoordinator coordinator(std::move(seams));
    coordinator.start();
    QDeadlineTimer deadline(60000);
    while (coordinator.status() == VoiceStatus::listening() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    coordinator.cancel();
    EXPECT_EQ(acted, outcome) << "said at the pace of speech";
    ASSERT_TRUE(heardWhenActed);
    EXPECT_GE(*heardWhenActed, speechEnd) << "acted " << (speechEnd - *heardWhenActed) * 1000 / AudioFile::sampleRate
                                          << " ms before the speech ended";
}

// What the user gets from each thing said, in several voices (whole recordings, so
// what is heard does not hang on when a busy machine decodes it), with four
// desktops (two of them named) and with thirty: every number, name and command is
// acted on, and words outside them, or a number without a desktop, are no match,
// but for a few that sound much like one and are taken for it.
// Each voice says its phrases in turn, as one user speaks command after command:
// the recogniser adapts to the speaker it hears.
TEST_F(FileSpeechSessionTest, EveryFormIsHeardAndAnythingElseIsNoMatch)
{
    QList<Candidate> thirty;
    for (int i = 1; i <= 30; ++i)
        thirty.append(Candidate{QString::number(i), DisplayId::main(), i - 1, i, {QStringLiteral("Project %1").arg(i)}});
    const auto desktop = [](const char *key) { return QString::fromLatin1(key); };
    const QString noMatch = QStringLiteral("no match");
    const QStringList all{"slt", "kal16", "awb", "rms"};
    // Where the model hears a voice's word as speech outside the vocabulary, the
    // user gets no match, never another desktop: these are left out (kal16's "one" and "free",
    // slt's "two"). Some words outside the vocabulary still sound enough like a phrase
    // to be taken for it, and are left out too: awb's "open the door" as "open the
    // code"; with thirty desktops, awb's "okay" as "go to eight", "good night" as
    // "the ninth" and "elephant" as "eleventh". Which of
    // them turn up also hangs on the voices heard before, as the decoder adapts to
    // the speaker: each voice says its phrases in turn, as one user would.
    const struct {
        QString said;
        QString outcome; // a desktop's key, a command's label or no match
        QStringList voices;
        const QList<Candidate> *desktops = nullptr; // four when none
        // Also said into a session fed at the pace of speech: the coordinator acts
        // only once all of it was heard, not on the phrase while words follow it.
        bool actsAfterSpeech = false;
    } cases[] = {
        {"one", desktop("code"), {"slt", "awb", "rms"}},
        {"two", desktop("music"), {"kal16", "awb", "rms"}},
        {"three", desktop("three"), all},
        {"four", desktop("four"), all},
        {"desktop one", desktop("code"), all},
        {"desktop two", desktop("music"), all},
        {"desktop three", desktop("three"), all},
        {"desktop four", desktop("four"), all},
        {"code", desktop("code"), all},
        {"music", desktop("music"), all},
        // A hesitation before the phrase and a word of politeness after it.
        {"um, desktop two please", desktop("music"), all, nullptr, true},
        // A pause ends the phrase: what follows it may go unread, the switch is the same.
        {"um, desktop two, please", desktop("music"), all},
        // An ordinal ("fourth" alone is speech outside the vocabulary to most voices).
        {"the fourth desktop", desktop("four"), all},
        // A short word a sound or so from a number or a name, or a longer word that
        // begins with a name, can be taken for it (awb's "for" as "forward", next).
        {"for", desktop("four"), {"slt", "kal16", "rms"}},
        {"floor", desktop("four"), {"kal16"}},
        {"free", desktop("three"), {"slt", "awb", "rms"}},
        {"cold", desktop("code"), {"kal16", "rms"}},
        {"musical", desktop("music"), all},
        {"next", VoiceCoordinator::label(VoiceCommand::next), all},
        {"previous", VoiceCoordinator::label(VoiceCommand::previous), all},
        {"back", VoiceCoordinator::label(VoiceCommand::back), all},
        {"banana", noMatch, all},
        {"hello there", noMatch, all},
        {"goodbye", noMatch, all},
        {"go away", noMatch, all},
        {"coffee", noMatch, all},
        {"what time is it", noMatch, all},
        {"open the door", noMatch, {"slt", "kal16", "rms"}},
        {"good morning", noMatch, all},
        {"how are you", noMatch, all},
        {"help me", noMatch, all},
        {"play a song", noMatch, all},
        {"tomorrow", noMatch, all},
        {"seven", noMatch, all},
        // An ordinal is heard as a word of its own, never as the end of another ("be-fore").
        {"before", noMatch, all},
        {"desktop seven", desktop("7"), all, &thirty},
        {"project twelve", desktop("12"), all, &thirty},
        {"twenty two", desktop("22"), all, &thirty},
        {"okay", noMatch, {"slt", "kal16", "rms"}, &thirty},
        {"coffee", noMatch, all, &thirty},
        // A number past the last desktop, however near it sounds to one.
        {"seventy", noMatch, all, &thirty},
        {"sixty", noMatch, all, &thirty},
        {"thirty five", noMatch, all, &thirty},
        {"cancel", noMatch, all, &thirty},
        {"turn it off", noMatch, all, &thirty},
        {"what is this", noMatch, all, &thirty},
    };
    const auto outcomeOf = [&](const QString &transcript, const QList<Candidate> &candidates) {
        const MatchOutcome outcome = FuzzyMatcher::match(
            transcript, candidates, MatchContext{std::nullopt, std::nullopt, false, MatchContext::Mode::voice});
        if (outcome.kind() == MatchOutcome::Kind::accepted)
            return outcome.candidate().desktopKey;
        if (outcome.kind() == MatchOutcome::Kind::command)
            return VoiceCoordinator::label(*outcome.voiceCommand());
        return outcome.kind() == MatchOutcome::Kind::none ? noMatch : QStringLiteral("ambiguous");
    };
    SpokenAudio audio;
    for (const QString &voice : all) {
        for (const auto &c : cases) {
            if (!c.voices.contains(voice))
                continue;
            const QList<Candidate> &candidates = c.desktops ? *c.desktops : four;
            SCOPED_TRACE(QStringLiteral("%1 says \"%2\" to %3 desktops")
                             .arg(voice, c.said)
                             .arg(candidates.size())
                             .toStdString());
            auto session = sessionOn(decoders, audio.say(c.said, voice));
            const QList<SpeechEvent> events = heardFrom(*session, VoiceCoordinator::contextualStrings(candidates));
            ASSERT_FALSE(events.isEmpty());
            ASSERT_EQ(events.last().kind, SpeechEvent::Kind::final);
            EXPECT_EQ(outcomeOf(events.last().text, candidates), c.outcome)
                << "heard \"" << events.last().text.toStdString() << '"';
            if (c.actsAfterSpeech)
                expectActedAfterSpeech(decoders, audio.say(c.said, voice), candidates, c.outcome);
        }
    }
}

TEST_F(FileSpeechSessionTest, ReusedRecogniserHearsOnlyTheNewVocabulary)
{
    SpokenAudio audio;
    const QString clip = audio.say("go to mail");
    auto first = sessionOn(decoders, clip);
    EXPECT_EQ(lastOf(heardFrom(*first, {"go to", "mail"})), SpeechEvent::final("go to mail"));
    auto second = sessionOn(decoders, clip);
    const SpeechEvent heard = lastOf(heardFrom(*second, {"go to", "work", "music"}));
    EXPECT_EQ(heard.kind, SpeechEvent::Kind::final);
    EXPECT_FALSE(heard.text.contains("mail"));
}

TEST(AudioCaptureTest, ReportsWhetherAnInputDeviceExists)
{
    EXPECT_FALSE(AudioCapture::inputDeviceExists("hw:97,0"));
    EXPECT_TRUE(AudioCapture::inputDeviceExists("null"));
}

TEST_F(LiveSpeechSessionTest, CancelBeforeStartEndsTheStreamWithoutEvent)
{
    auto session = LiveSpeechSession::make(decoders, english);
    session->cancel();
    session->stop();
    bool ended = false;
    EXPECT_TRUE(test::collect(session->events(), 5000, &ended).isEmpty());
    EXPECT_TRUE(ended);
}

TEST_F(VoiceCoordinatorSpeechTest, SpokenNameSwitchesThroughTheRecogniser)
{
    SpokenAudio audio;
    const QString clip = audio.say("switch to zorblax");
    QStringList switched;
    VoiceCoordinator::Seams seams;
    seams.makeSession = [&] { return sessionOn(decoders, clip); };
    seams.candidates = [] { return desktops; };
    seams.context = [](bool isPartial) {
        return MatchContext{std::nullopt, std::nullopt, isPartial, MatchContext::Mode::voice};
    };
    seams.nameOf = [](const QString &key) { return key; };
    seams.performSwitch = [&](const QString &key, VoiceCoordinator::Completion done) {
        switched.append(key);
        done({});
    };
    seams.performCommand = [](VoiceCommand, VoiceCoordinator::Completion done) { done({}); };
    seams.checkPermissions = [](auto done) { done(std::nullopt); };
    VoiceCoordinator coordinator(std::move(seams), std::make_shared<fake::ManualClock>());
    coordinator.start();
    QDeadlineTimer deadline(60000);
    while (coordinator.isBusy() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    EXPECT_EQ(coordinator.status(), VoiceStatus::done("zorblax"));
    EXPECT_EQ(switched, QStringList{"zorblax"});
}

} // namespace
} // namespace vorlune
