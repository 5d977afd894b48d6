#pragma once

#include <QString>
#include <optional>

namespace vorlune {

enum class EngineKind { dockSwipe, helperWindow, fullscreenActivation };

inline QString engineKindRawValue(EngineKind kind)
{
    switch (kind) {
    case EngineKind::dockSwipe: return QStringLiteral("dockSwipe");
    case EngineKind::helperWindow: return QStringLiteral("helperWindow");
    case EngineKind::fullscreenActivation: return QStringLiteral("fullscreenActivation");
    }
    return {};
}

// Exact, case-sensitive.
inline std::optional<EngineKind> engineKindFromRawValue(const QString &text)
{
    for (EngineKind kind : {EngineKind::dockSwipe, EngineKind::helperWindow, EngineKind::fullscreenActivation}) {
        if (engineKindRawValue(kind) == text)
            return kind;
    }
    return std::nullopt;
}

} // namespace vorlune
