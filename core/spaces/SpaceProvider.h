#pragma once

#include "core/spaces/SpaceKitError.h"
#include "core/spaces/SpaceSnapshot.h"

#include <expected>
#include <optional>

namespace vorlune {

// The source of snapshots and of the two displays the user is looking at.
class SpaceProvider {
public:
    virtual ~SpaceProvider() = default;

    // A fresh reading at the moment of the call.
    virtual std::expected<SpaceSnapshot, SpaceKitError> snapshot() = 0;
    virtual std::optional<DisplayId> focusDisplay() = 0;
    virtual std::optional<DisplayId> cursorDisplay() = 0;
    virtual std::optional<QString> displayNameForDisplayUuid(const QString &uuid) = 0;
};

} // namespace vorlune
