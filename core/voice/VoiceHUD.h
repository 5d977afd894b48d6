#pragma once

#include "core/voice/VoiceStatus.h"

#include <QString>

namespace vorlune {

// The voice panel as the coordinator sees it.
class VoiceHUD {
public:
    virtual ~VoiceHUD() = default;

    virtual void show() = 0;
    virtual void update(const VoiceStatus &status, const QString &transcript, float level) = 0;
    // 0: at once.
    virtual void hide(double afterSeconds) = 0;
};

} // namespace vorlune
