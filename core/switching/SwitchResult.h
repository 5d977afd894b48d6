#pragma once

#include "core/switching/EngineKind.h"

#include <cmath>

namespace vorlune {

// How a switch landed. Every result an engine returns has landed set.
struct SwitchResult {
    bool landed = true;
    EngineKind engine = EngineKind::helperWindow;
    qint64 attempts = 1;
    double elapsed = 0; // seconds

    // A diagnostic text, never shown to the user: "helperWindow landed=true attempts=1 elapsed=412ms".
    QString description() const
    {
        const double ms = elapsed * 1000.0;
        const qint64 whole = std::isfinite(ms) && std::fabs(ms) < 9.2e18 ? qint64(std::trunc(ms)) : 0;
        return engineKindRawValue(engine) + QStringLiteral(" landed=") + (landed ? "true" : "false")
            + QStringLiteral(" attempts=") + QString::number(attempts) + QStringLiteral(" elapsed=")
            + QString::number(whole) + QStringLiteral("ms");
    }

    bool operator==(const SwitchResult &) const = default;
};

} // namespace vorlune
