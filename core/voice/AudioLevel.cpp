/*
 * Both overloads take the root mean square of a buffer, with integers first scaled to -1..1, and
 * map its decibels to a meter value; a null or empty buffer gives 0.
 */
#include "core/voice/AudioLevel.h"

#include <algorithm>
#include <cmath>

namespace vorlune {

namespace {

float fromSumOfSquares(double sum, std::size_t count)
{
    const double rms = std::sqrt(sum / static_cast<double>(count));
    // The floor keeps the logarithm finite for silence. An rms of 0.1 is -20 dB, so the level is
    // (-20 + 50) / 50 = 0.6.
    const double decibels = 20.0 * std::log10(std::max(rms, 0.000001));
    const double level = std::min((decibels + 50.0) / 50.0, 1.0);
    return level > 0 ? static_cast<float>(level) : 0.0f;
}

} // namespace

float AudioLevel::ofSamples(const float *samples, std::size_t count)
{
    if (!samples || count == 0)
        return 0;
    double sum = 0;
    for (std::size_t i = 0; i < count; ++i)
        sum += static_cast<double>(samples[i]) * samples[i];
    return fromSumOfSquares(sum, count);
}

float AudioLevel::ofSamples(const std::int16_t *samples, std::size_t count)
{
    if (!samples || count == 0)
        return 0;
    double sum = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const double value = samples[i] / 32768.0;
        sum += value * value;
    }
    return fromSumOfSquares(sum, count);
}

} // namespace vorlune
