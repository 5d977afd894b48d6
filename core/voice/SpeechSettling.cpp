/*
 * Turns sample frames and the decoder's changing text into one answer: frame() keeps running
 * counts of quiet and sound, and hypothesis() weighs them against the limits.
 */
#include "core/voice/SpeechSettling.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vorlune {

namespace {

int frames(double seconds)
{
    // Rounded, since 0.29 * 100 falls just below 29.
    return static_cast<int>(std::lround(seconds * 100));
}

} // namespace

SpeechSettling::SpeechSettling(double hold, double quiet, double found)
    : m_holdFrames(frames(hold))
    , m_quietFrames(frames(quiet))
    , m_foundFrames(frames(found))
{
}

void SpeechSettling::frame(const std::int16_t *samples, std::size_t count)
{
    int peak = 0;
    for (std::size_t i = 0; i < count; ++i)
        peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
    m_loudest = std::max(m_loudest, peak);
    // With a loudest peak of 3200, a peak of 99 is quiet and 100 is not.
    m_quiet = peak * quietRatio < m_loudest ? m_quiet + 1 : 0;
    m_held += 1;
    if (m_quiet == 0) {
        m_soundSince += 1;
        m_soundSinceReading += 1;
    }
}

bool SpeechSettling::hypothesis(const QString &text)
{
    if (text != m_text) {
        m_text = text;
        m_held = 0;
        m_soundSince = m_soundSinceReading;
    }
    m_soundSinceReading = 0;
    // A text that has settled stays barred until another one settles.
    if (text.isEmpty() || text == m_settled || m_held < m_holdFrames || m_quiet < m_quietFrames
        || m_soundSince > m_foundFrames)
        return false;
    m_settled = text;
    return true;
}

} // namespace vorlune
