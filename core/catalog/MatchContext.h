#pragma once

#include "core/spaces/DisplayId.h"

#include <optional>

namespace vorlune {

// What the caller of name matching knows about the moment of the request.
struct MatchContext {
    enum class Mode { voice, filter };

    std::optional<DisplayId> cursorDisplay;
    std::optional<DisplayId> focusDisplay;
    // An unfinished transcript; only voice matching reads it.
    bool isPartial = false;
    Mode mode = Mode::voice;

    bool operator==(const MatchContext &) const = default;
};

} // namespace vorlune
