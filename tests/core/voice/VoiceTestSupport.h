#pragma once

#include "core/voice/SpeechEventStream.h"
#include "platform/fake/ManualClock.h"
#include "core/voice/VoiceHUD.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QStringList>
#include <algorithm>
#include <ostream>
#include <thread>

#include <gtest/gtest.h>

namespace vorlune::test {

// Writes down what the coordinator asks of the panel.
class RecordingHud final : public VoiceHUD {
public:
    struct Update {
        VoiceStatus status;
        QString transcript;
        float level = 0;
    };

    void show() override { calls.append(QStringLiteral("show")); }
    void update(const VoiceStatus &status, const QString &transcript, float level) override
    {
        updates.append({status, transcript, level});
        calls.append(QStringLiteral("update"));
    }
    void hide(double afterSeconds) override
    {
        hides.append(afterSeconds);
        calls.append(QStringLiteral("hide"));
    }

    // Drops repeats that follow one another, not later returns: updates with A, A, B, A give A, B,
    // A.
    QList<VoiceStatus> statuses() const
    {
        QList<VoiceStatus> all;
        for (const Update &u : updates) {
            if (all.isEmpty() || !(all.last() == u.status))
                all.append(u.status);
        }
        return all;
    }

    QStringList calls;
    QList<Update> updates;
    QList<double> hides;
};

// Delivers what the event loop holds for the main thread.
inline void deliverPosted()
{
    // Only events posted to objects of the calling thread are sent; timers and sockets are not
    // served here.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::sendPostedEvents();
}

// Every event of a stream until it ends, or what came within the time limit.
inline QList<SpeechEvent> collect(
    const std::shared_ptr<SpeechEventStream> &stream, int timeoutMs = 60000, bool *ended = nullptr)
{
    // The callbacks hold references to these locals. They are declared before the reader, so it is
    // destroyed first.
    QList<SpeechEvent> events;
    QEventLoop loop;
    QObject context;
    bool done = false;
    SpeechEventReader reader = stream->read(
        &context, [&](const SpeechEvent &event) { events.append(event); },
        [&] {
            done = true;
            loop.quit();
        });
    // What was already posted is taken however late this thread runs.
    QDeadlineTimer deadline(timeoutMs);
    do
        loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    while (!done && !deadline.hasExpired());
    // Lets a caller tell a stream that ended from one cut off by the time limit.
    if (ended)
        *ended = done;
    return events;
}

// Samples are 16-bit, with the channels taking turns. A file that cannot be opened fails the test
// but returns only from here, so the caller runs on.
inline void writeWave(const QString &path, int rate, int channels, const std::vector<std::int16_t> &interleaved)
{
    QByteArray data;
    auto put32 = [&](quint32 v) { data.append(reinterpret_cast<const char *>(&v), 4); };
    auto put16 = [&](quint16 v) { data.append(reinterpret_cast<const char *>(&v), 2); };
    const auto bytes = static_cast<quint32>(interleaved.size() * 2);
    data.append("RIFF");
    // The size leaves out the first 8 of the 44 header bytes: 16000 mono samples are 32000 bytes,
    // giving 32036.
    put32(36 + bytes);
    data.append("WAVEfmt ");
    put32(16);
    put16(1);
    put16(static_cast<quint16>(channels));
    put32(static_cast<quint32>(rate));
    put32(static_cast<quint32>(rate * channels * 2));
    put16(static_cast<quint16>(channels * 2));
    put16(16);
    data.append("data");
    put32(bytes);
    data.append(reinterpret_cast<const char *>(interleaved.data()), bytes);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

} // namespace vorlune::test

namespace vorlune {

// GoogleTest finds this by argument lookup, so it must stay in the event's namespace.
inline void PrintTo(const SpeechEvent &event, std::ostream *out)
{
    // Indexed by the kind's value, so the order must match the enum and a new kind needs an entry.
    static const char *const kinds[] = {"partial", "final", "level", "error", "listening"};
    *out << kinds[static_cast<int>(event.kind)] << '(' << event.text.toStdString();
    if (event.kind == SpeechEvent::Kind::level)
        *out << event.level;
    if (event.error)
        *out << event.error->description().toStdString();
    *out << ')';
}

} // namespace vorlune
