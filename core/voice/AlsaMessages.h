#pragma once

#include <QString>
#include <functional>

namespace vorlune {

struct SpeechLibraries;

// ALSA writes its complaints straight to stderr, eight lines for a computer without
// sound ("ALSA lib pcm.c:2666:(snd_pcm_open_noupdate) Unknown PCM default"). The
// program takes them over and sends each one, once a run, to its own log.
class AlsaMessages {
public:
    using Sink = std::function<void(const QString &line)>;

    // Where the messages go from now on: set once at start, before voice runs.
    // Without a sink they go to stderr, as ALSA writes them.
    static void setSink(Sink sink);
    // Takes ALSA's messages; SpeechLibraries calls it once, before any other ALSA call.
    static void install(const SpeechLibraries &libraries);
};

} // namespace vorlune
