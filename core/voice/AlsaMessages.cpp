#include "core/voice/AlsaMessages.h"

#include "core/voice/SpeechLibraries.h"

#include <QSet>
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace vorlune {

namespace {

// A run meets a handful of distinct messages; past this many, the rest are dropped.
constexpr qsizetype maxDistinct = 64;

struct Messages {
    std::mutex mutex;
    AlsaMessages::Sink sink;
    QSet<QString> logged;
    const SpeechLibraries *libraries = nullptr;
};

Messages &messages()
{
    static Messages instance;
    return instance;
}

// As ALSA words it: where, then what, then the error's name when there is one.
QString lineOf(const char *file, int line, const char *function, const char *text, const QString &error)
{
    QString result = QStringLiteral("%1:%2:(%3) %4")
                         .arg(QString::fromLocal8Bit(file ? file : "?"))
                         .arg(line)
                         .arg(QString::fromLocal8Bit(function ? function : "?"), QString::fromLocal8Bit(text));
    if (!error.isEmpty())
        result += QStringLiteral(": ") + error;
    return result;
}

// Called by ALSA on whichever thread met the problem.
void handle(const char *file, int line, const char *function, int err, const char *format, ...)
{
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);

    Messages &all = messages();
    std::lock_guard lock(all.mutex);
    const QString error = err && all.libraries ? QString::fromLocal8Bit(all.libraries->snd_strerror(err)) : QString();
    const QString logged = lineOf(file, line, function, text, error);
    if (all.logged.contains(logged) || all.logged.size() >= maxDistinct)
        return;
    all.logged.insert(logged);
    if (all.sink)
        all.sink(QStringLiteral("Vorlune voice: ALSA: ") + logged);
    else
        std::fprintf(stderr, "ALSA lib %s\n", logged.toLocal8Bit().constData());
}

} // namespace

void AlsaMessages::setSink(Sink sink)
{
    std::lock_guard lock(messages().mutex);
    messages().sink = std::move(sink);
}

void AlsaMessages::install(const SpeechLibraries &libraries)
{
    {
        std::lock_guard lock(messages().mutex);
        messages().libraries = &libraries;
    }
    libraries.snd_lib_error_set_handler(&handle);
}

} // namespace vorlune
