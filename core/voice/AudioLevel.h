#pragma once

#include <cstddef>
#include <cstdint>

namespace vorlune {

// The level meter's value of one buffer: 0 at -50 dB and below, 1 at full
// scale, linear in decibels between.
namespace AudioLevel {

float ofSamples(const float *samples, std::size_t count);
float ofSamples(const std::int16_t *samples, std::size_t count);

} // namespace AudioLevel

} // namespace vorlune
