#pragma once

#include "core/spaces/SpaceKitError.h"
#include "core/switching/DesktopRemoveError.h"
#include "core/switching/SpaceReorderError.h"

#include <variant>

namespace vorlune {

// What a desktop removal or reordering reports when it ends before anything
// changed: one of its own checks, or the first reading of the desktops.
class DesktopOperationFailure {
public:
    DesktopOperationFailure(SpaceReorderError error) : m_error(std::move(error)) {} // NOLINT
    DesktopOperationFailure(DesktopRemoveError error) : m_error(error) {}          // NOLINT
    DesktopOperationFailure(SpaceKitError error) : m_error(std::move(error)) {}     // NOLINT

    const SpaceReorderError *reorderError() const { return std::get_if<SpaceReorderError>(&m_error); }
    const DesktopRemoveError *removeError() const { return std::get_if<DesktopRemoveError>(&m_error); }
    const SpaceKitError *snapshotError() const { return std::get_if<SpaceKitError>(&m_error); }

    QString description() const
    {
        return std::visit([](const auto &error) { return error.description(); }, m_error);
    }

    bool operator==(const DesktopOperationFailure &) const = default;

private:
    std::variant<SpaceReorderError, DesktopRemoveError, SpaceKitError> m_error;
};

} // namespace vorlune
