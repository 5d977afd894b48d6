#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>

namespace vorlune {

// Tells, frame by frame, when the recogniser's hypothesis has settled: it held
// still while the audio went quiet, and it was found near the end of the sound.
// A hypothesis that stood still through a long stretch of sound lags behind a
// word the decoder has not found yet ("back" heard early in "project twelve",
// still standing in the pause within "project").
class SpeechSettling {
public:
    // Seconds: how long the hypothesis must have held, how much of the end of
    // that must be quiet, and how much sound may have come after it was found.
    SpeechSettling(double hold, double quiet, double found);

    // One 10 ms frame of audio.
    void frame(const std::int16_t *samples, std::size_t count);
    // The hypothesis after the frames so far; true the first time this text settles.
    // Read after every frame or after a few, it is counted from the reading at which
    // it was first seen, and the sound since the reading before.
    bool hypothesis(const QString &text);

private:
    // A frame whose loudest sample stays below this part of the loudest heard is quiet.
    static constexpr int quietRatio = 32;

    int m_holdFrames;
    int m_quietFrames;
    int m_foundFrames;
    int m_loudest = 0;
    int m_quiet = 0;
    int m_held = 0;
    int m_soundSince = 0;
    int m_soundSinceReading = 0;
    QString m_text;
    QString m_settled;
};

} // namespace vorlune
