#pragma once

#include <QString>
#include <optional>

namespace vorlune {

enum class EngineKind { swipe, helperWindow, fullscreenActivation };

// The texts the logs show; the swipe engine keeps the text it has always had there.
inline QString engineKindRawValue(EngineKind kind)
{
    switch (kind) {
    case EngineKind::swipe: return QStringLiteral("dockSwipe");
    case EngineKind::helperWindow: return QStringLiteral("helperWindow");
    case EngineKind::fullscreenActivation: return QStringLiteral("fullscreenActivation");
    }
    return {};
}

// Exact, case-sensitive.
inline std::optional<EngineKind> engineKindFromRawValue(const QString &text)
{
    for (EngineKind kind : {EngineKind::swipe, EngineKind::helperWindow, EngineKind::fullscreenActivation}) {
        if (engineKindRawValue(kind) == text)
            return kind;
    }
    return std::nullopt;
}

} // namespace vorlune
