#pragma once

#include "core/voice/SpeechError.h"

#include <QString>
#include <optional>

namespace vorlune {

// One thing a speech session reports.
struct SpeechEvent {
    enum class Kind { partial, final, level, error, listening };

    Kind kind = Kind::listening;
    // The transcript of partial and final.
    QString text;
    float level = 0;
    std::optional<SpeechError> error;
    // A partial the recogniser heard the speaker stop after: it may be acted on
    // at once, without waiting for the final transcript.
    bool endOfSpeech = false;
    // A partial that held still into a short quiet: what was said if the speaker
    // stopped, to be acted on only when no longer phrase may still follow.
    bool settled = false;

    static SpeechEvent partial(QString text, bool endOfSpeech = false, bool settled = false)
    {
        return {Kind::partial, std::move(text), 0, std::nullopt, endOfSpeech, settled};
    }
    static SpeechEvent final(QString text) { return {Kind::final, std::move(text), 0, std::nullopt}; }
    static SpeechEvent inputLevel(float value) { return {Kind::level, {}, value, std::nullopt}; }
    static SpeechEvent failure(SpeechError error) { return {Kind::error, {}, 0, std::move(error)}; }
    static SpeechEvent listening() { return {Kind::listening, {}, 0, std::nullopt}; }

    bool operator==(const SpeechEvent &) const = default;
};

} // namespace vorlune
