#include "core/voice/FileSpeechSession.h"
#include "core/voice/VoiceCoordinator.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace vorlune;

namespace {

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
        auto session = FileSpeechSession::make(clip, english);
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
