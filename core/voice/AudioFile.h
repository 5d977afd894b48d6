#pragma once

#include <QString>
#include <cstdint>
#include <expected>
#include <vector>

namespace vorlune {

// Reads a RIFF WAVE file of 16-bit PCM into the recogniser's format: one
// channel (the mean of all) at 16 kHz.
namespace AudioFile {

inline constexpr int sampleRate = 16000;

// The error is a sentence for the user.
std::expected<std::vector<std::int16_t>, QString> read(const QString &path);

} // namespace AudioFile

} // namespace vorlune
