#include "core/voice/AudioFile.h"
#include "core/voice/DecoderPool.h"
#include "core/voice/FileSpeechSession.h"
#include "core/voice/SpeechRecognizer.h"
#include "core/voice/VoiceCoordinator.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>

using namespace vorlune;
using SteadyClock = std::chrono::steady_clock;

namespace {

// The decoders of every benchmark, as the program has one pool: a model loaded
// by one run of a benchmark serves the next, and the pool ends with the program.
DecoderPool &decoders()
{
    static DecoderPool pool;
    return pool;
}

// One spoken command from a 2 s recording: model load, grammar of 30 desktops
// with the commands, decode and the final transcript.
void BM_FileSessionSpokenCommand(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString clip = dir.filePath("clip.wav");
    QProcess flite;
    flite.start(QStringLiteral("flite"), {"-voice", "slt", "-t", "switch to desktop seven", "-o", clip});
    if (!flite.waitForFinished(30000) || flite.exitCode() != 0) {
        state.SkipWithError("flite is needed to make the recording");
        return;
    }
    QList<Candidate> candidates;
    for (int i = 0; i < 30; ++i)
        candidates.append(
            Candidate{QString::number(i), DisplayId::main(), i, i + 1, {QStringLiteral("Project %1").arg(i)}});
    const QStringList vocabulary = VoiceCoordinator::contextualStrings(candidates);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    for (auto _ : state) {
        auto session = FileSpeechSession::make(decoders(), clip, english);
        (void)session->start(vocabulary);
        QObject context;
        bool ended = false;
        QString heard;
        SpeechEventReader reader = session->events()->read(
            &context,
            [&](const SpeechEvent &event) {
                if (event.kind == SpeechEvent::Kind::final)
                    heard = event.text;
            },
            [&] { ended = true; });
        QDeadlineTimer deadline(20000);
        while (!ended && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        if (heard != QLatin1String("switch to desktop seven"))
            state.SkipWithError("the recording was not recognised");
    }
}
BENCHMARK(BM_FileSessionSpokenCommand)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// Where the speaker stops: the last sample louder than 1/64 of full scale.
std::size_t endOfSpeech(const std::vector<std::int16_t> &samples)
{
    for (std::size_t i = samples.size(); i > 0; --i) {
        if (std::abs(samples[i - 1]) > 512)
            return i;
    }
    return 0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

struct Said {
    QString text;
    QString expected; // a desktop key, the command's label, or none for words outside the vocabulary
};

// The wait a user feels: recordings fed at real-time pace, in chunks then
// silence, through the voice coordinator and the recogniser, from the chunk in
// which the speech ends until the switch or command is started. decision_ms
// counts from the arrival of that chunk, after_voice_ms from the last loud
// sample itself (which a microphone delivers up to a chunk later), both known
// from the session's start, as it feeds a chunk every chunk's time from then.
// Arguments: the decoder loaded for each command (as for the first after a
// start), the chunk in milliseconds, and the quiet in milliseconds after which a
// transcript that held still counts as settled (0: only the decoder's end of
// speech counts).
void decisionAfterSpeech(benchmark::State &state, const QList<Said> &said)
{
    QTemporaryDir dir;
    QList<std::vector<std::int16_t>> clips;
    for (int i = 0; i < said.size(); ++i) {
        const QString clip = dir.filePath(QStringLiteral("clip%1.wav").arg(i));
        if (QProcess::execute(QStringLiteral("flite"), {"-voice", "slt", "-t", said[i].text, "-o", clip}) != 0) {
            state.SkipWithError("flite is needed to make the recordings");
            return;
        }
        clips.append(*AudioFile::read(clip));
    }
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const bool cold = state.range(0) == 1;
    const double chunk = double(state.range(1)) / 1000;
    const auto settle = state.range(2);
    if (auto recognizer = SpeechRecognizer::make(decoders(), english); recognizer && !cold)
        recognizer->preload();

    QList<Candidate> candidates;
    for (int i = 1; i <= 30; ++i)
        candidates.append(Candidate{QString::number(i), DisplayId::main(), i - 1, i, {QStringLiteral("Project %1").arg(i)}});
    std::shared_ptr<FileSpeechSession> session;
    QString decided;
    std::optional<SteadyClock::time_point> decidedAt;
    int clipIndex = 0;
    const auto chunkTime = std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(chunk));
    const auto chunkSamples = static_cast<std::size_t>(chunk * AudioFile::sampleRate);

    VoiceCoordinator::Seams seams;
    seams.makeSession = [&]() -> std::shared_ptr<SpeechSession> {
        session = FileSpeechSession::make(decoders(), dir.filePath(QStringLiteral("clip%1.wav").arg(clipIndex)), english);
        session->realTimeChunk = chunk;
        if (session->recognizer())
            session->recognizer()->settleQuiet = settle > 0 ? double(settle) / 1000 : 1e9;
        return session;
    };
    seams.candidates = [&] { return candidates; };
    seams.context = [](bool isPartial) {
        return MatchContext{std::nullopt, std::nullopt, isPartial, MatchContext::Mode::voice};
    };
    seams.nameOf = [](const QString &key) { return key; };
    seams.performSwitch = [&](const QString &key, VoiceCoordinator::Completion done) {
        decidedAt = SteadyClock::now();
        decided = key;
        done({});
    };
    seams.performCommand = [&](VoiceCommand command, VoiceCoordinator::Completion done) {
        decidedAt = SteadyClock::now();
        decided = VoiceCoordinator::label(command);
        done({});
    };
    seams.checkPermissions = [](auto done) { done(std::nullopt); };
    VoiceCoordinator coordinator(std::move(seams));

    std::vector<double> afterChunk;
    std::vector<double> afterVoice;
    int wrong = 0;
    for (auto _ : state) {
        const std::size_t speechEnd = endOfSpeech(clips[clipIndex]);
        decidedAt.reset();
        decided.clear();
        if (cold)
            decoders().clear();
        coordinator.start();
        // The session started feeding within start(): the recording begins now.
        const SteadyClock::time_point recordingStart = SteadyClock::now();
        const SteadyClock::time_point firstChunkAt = recordingStart + chunkTime;
        const auto chunksToSpeechEnd = std::max<std::size_t>(1, (speechEnd + chunkSamples - 1) / chunkSamples);
        const SteadyClock::time_point speechEndArrived
            = recordingStart + chunkTime * static_cast<SteadyClock::rep>(chunksToSpeechEnd);
        QDeadlineTimer deadline(10000);
        while (coordinator.isBusy() && coordinator.status() != VoiceStatus::done(decided) && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 1);
        coordinator.cancel();
        if (said[clipIndex].expected.isEmpty()) {
            // Words outside the vocabulary: any switch or command is a wrong one.
            if (decidedAt) {
                ++wrong;
                if (qEnvironmentVariableIsSet("VORLUNE_BENCH_VERBOSE"))
                    fprintf(stderr, "wrong: \"%s\" taken for \"%s\"\n", qPrintable(said[clipIndex].text), qPrintable(decided));
            }
        } else if (!decidedAt || *decidedAt < speechEndArrived || decided != said[clipIndex].expected) {
            ++wrong;
            if (qEnvironmentVariableIsSet("VORLUNE_BENCH_VERBOSE"))
                fprintf(stderr, "wrong: \"%s\" taken for \"%s\"\n", qPrintable(said[clipIndex].text), qPrintable(decided));
        } else {
            const auto voiceEnded = recordingStart + std::chrono::microseconds(speechEnd * 1000000 / AudioFile::sampleRate);
            afterChunk.push_back(std::chrono::duration<double, std::milli>(*decidedAt - speechEndArrived).count());
            if (qEnvironmentVariableIsSet("VORLUNE_BENCH_VERBOSE"))
                fprintf(stderr, "\"%s\": %.1f ms after the chunk, speech ended at sample %zu\n",
                    qPrintable(said[clipIndex].text), afterChunk.back(), speechEnd);
            afterVoice.push_back(std::chrono::duration<double, std::milli>(*decidedAt - voiceEnded).count());
        }
        // Words outside the vocabulary take the time until the panel says there is no match.
        const auto ended = decidedAt ? *decidedAt : SteadyClock::now();
        state.SetIterationTime(decidedAt || said[clipIndex].expected.isEmpty()
                ? std::chrono::duration<double>(ended - firstChunkAt).count()
                : 10);
        clipIndex = (clipIndex + 1) % static_cast<int>(said.size());
    }
    state.counters["decision_ms"] = median(afterChunk);
    state.counters["worst_ms"] = afterChunk.empty() ? 0 : *std::max_element(afterChunk.begin(), afterChunk.end());
    state.counters["after_voice_ms"] = median(afterVoice);
    state.counters["wrong"] = wrong;
}

void BM_VoiceDecisionAfterSpeech(benchmark::State &state)
{
    decisionAfterSpeech(state, {{"project twelve", "12"}, {"desktop seven", "7"}, {"switch to project three", "3"},
                                   {"next", VoiceCoordinator::label(VoiceCommand::next)}});
}
BENCHMARK(BM_VoiceDecisionAfterSpeech)
    ->ArgNames({"cold", "chunk_ms", "settle_ms"})
    ->Args({0, 100, 0})
    ->Args({1, 100, 0})
    ->Args({0, 100, 150})
    ->Args({1, 100, 150})
    ->Args({0, 20, 150})
    ->Iterations(16)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The same wait over many more commands, chosen where a shorter phrase begins a
// longer one ("desktop seven", "desktop seventeen"; "project two", "project
// twenty two") or two sound alike: what a hasty decision would get wrong; and
// words outside the vocabulary, which must switch nothing (they count in wrong,
// not in the figures).
void BM_VoiceDecisionSweep(benchmark::State &state)
{
    QList<Said> said;
    for (const int n : {1, 2, 3, 4, 6, 7, 8, 9, 12, 13, 14, 16, 17, 19, 20, 21, 22, 27, 30})
        said.append({QStringLiteral("project %1").arg(n), QString::number(n)});
    for (const int n : {2, 6, 7, 8, 14, 16, 17, 18, 19, 20})
        said.append({QStringLiteral("desktop %1").arg(n), QString::number(n)});
    for (const int n : {3, 11, 20, 23})
        said.append({QStringLiteral("switch to project %1").arg(n), QString::number(n)});
    said.append({"next", VoiceCoordinator::label(VoiceCommand::next)});
    said.append({"previous", VoiceCoordinator::label(VoiceCommand::previous)});
    said.append({"back", VoiceCoordinator::label(VoiceCommand::back)});
    for (const char *outside :
        {"banana", "hello there", "what time is it", "open the door", "goodbye", "coffee", "go away", "thirty five"})
        said.append({QString::fromLatin1(outside), QString()});
    decisionAfterSpeech(state, said);
}
BENCHMARK(BM_VoiceDecisionSweep)
    ->ArgNames({"cold", "chunk_ms", "settle_ms"})
    ->Args({0, 100, 0})
    ->Args({0, 100, 150})
    ->Args({1, 100, 150})
    ->Iterations(44)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
