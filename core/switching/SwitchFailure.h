#pragma once

#include "core/spaces/SpaceKitError.h"
#include "core/switching/SwitchError.h"
#include "core/switching/SwitchResult.h"

#include <expected>
#include <functional>
#include <optional>
#include <variant>

namespace vorlune {

// Why a switch ended without a result: one of the switch errors, the provider's
// error while reading the desktops, or the caller's cancellation.
class SwitchFailure {
public:
    SwitchFailure(SwitchError error) : m_value(error) {}   // NOLINT: converts implicitly
    SwitchFailure(SwitchError::Kind kind) : m_value(SwitchError(kind)) {} // NOLINT
    SwitchFailure(SpaceKitError error) : m_value(std::move(error)) {} // NOLINT
    static SwitchFailure cancelled() { return SwitchFailure(Cancelled{}); }

    std::optional<SwitchError> switchError() const
    {
        if (const auto *error = std::get_if<SwitchError>(&m_value))
            return *error;
        return std::nullopt;
    }
    std::optional<SpaceKitError> providerError() const
    {
        if (const auto *error = std::get_if<SpaceKitError>(&m_value))
            return *error;
        return std::nullopt;
    }
    bool isCancelled() const { return std::holds_alternative<Cancelled>(m_value); }
    bool is(SwitchError::Kind kind) const
    {
        const auto error = switchError();
        return error && error->kind() == kind;
    }

    QString description() const
    {
        if (const auto error = switchError())
            return error->description();
        if (const auto error = providerError())
            return error->description();
        return QStringLiteral("The switch was cancelled.");
    }

    bool operator==(const SwitchFailure &) const = default;

private:
    struct Cancelled {
        bool operator==(const Cancelled &) const = default;
    };
    explicit SwitchFailure(Cancelled cancelled) : m_value(cancelled) {}

    std::variant<SwitchError, SpaceKitError, Cancelled> m_value;
};

using SwitchOutcome = std::expected<SwitchResult, SwitchFailure>;
// Runs on the main thread once the switch has ended.
using SwitchCompletion = std::function<void(SwitchOutcome)>;

} // namespace vorlune
