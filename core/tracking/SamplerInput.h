#pragma once

#include <QString>
#include <optional>

namespace vorlune {

// Where the user is at one moment: the current desktop and the frontmost application.
struct SamplerInput {
    QString spaceKey;
    QString spaceName;
    QString displayUuid;
    std::optional<QString> appBundleId;
    std::optional<QString> appName;

    bool operator==(const SamplerInput &) const = default;
};

} // namespace vorlune
