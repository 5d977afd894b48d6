#pragma once

#include "core/spaces/Space.h"
#include "core/switching/ReorderPlan.h"

#include <QList>
#include <optional>

namespace vorlune {

// How far a reordering got.
struct ReorderOutcome {
    QList<ReorderMove> planned;
    int performed = 0; // planned moves, counted from the first, that were confirmed
    QList<SpaceId> finalOrder;
    bool matchesDesired = false;
    std::optional<QString> stoppedBecause;

    bool operator==(const ReorderOutcome &) const = default;
};

} // namespace vorlune
