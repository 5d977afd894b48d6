#pragma once

#include <QString>

#include "core/spaces/CapabilityProbe.h"

#include <QUrl>
#include <atomic>

namespace vorlune {

enum class PermissionStatus { granted, denied, notDetermined, restricted };

// The case name, as log lines write a status.
inline QString permissionStatusName(PermissionStatus status)
{
    switch (status) {
    case PermissionStatus::granted: return QStringLiteral("granted");
    case PermissionStatus::denied: return QStringLiteral("denied");
    case PermissionStatus::notDetermined: return QStringLiteral("notDetermined");
    case PermissionStatus::restricted: return QStringLiteral("restricted");
    }
    return {};
}

// The four permissions the features need, each read as a capability of this
// system at the moment it is asked. There is nothing to request: a request
// answers the current status.
class Permissions {
public:
    explicit Permissions(CapabilityProbe &probe) : m_probe(probe) {}

    PermissionStatus microphoneStatus();
    PermissionStatus speechRecognitionStatus();
    PermissionStatus accessibilityStatus();
    PermissionStatus screenCaptureStatus();

    PermissionStatus requestScreenCapture() { return screenCaptureStatus(); }
    PermissionStatus requestMicrophone() { return microphoneStatus(); }
    PermissionStatus requestSpeechRecognition() { return speechRecognitionStatus(); }
    // True on the first call of this instance only.
    bool promptAccessibilityOnce();

    // Linux has no settings panes for these: callers offer no button.
    static std::optional<QUrl> accessibilitySettingsUrl() { return std::nullopt; }
    static std::optional<QUrl> microphoneSettingsUrl() { return std::nullopt; }
    static std::optional<QUrl> speechRecognitionSettingsUrl() { return std::nullopt; }
    static std::optional<QUrl> keyboardSettingsUrl() { return std::nullopt; }
    static std::optional<QUrl> desktopSettingsUrl() { return std::nullopt; }

private:
    CapabilityProbe &m_probe;
    std::atomic<bool> m_prompted = false;
};

} // namespace vorlune
