#pragma once

#include "core/spaces/Space.h"

#include <QList>
#include <optional>

namespace vorlune {

// Which of the requested desktops are gone, which were kept on purpose, and why
// the run stopped early.
struct RemoveOutcome {
    QList<SpaceId> removedIds; // in request order
    std::optional<QString> stoppedBecause;
    QList<SpaceId> keptIds = {}; // left in place when their turn came (DesktopRemover::keepsDesktop)

    bool isComplete() const { return !stoppedBecause; }
    bool operator==(const RemoveOutcome &) const = default;
};

} // namespace vorlune
