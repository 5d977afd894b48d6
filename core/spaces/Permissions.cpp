/*
 * Turns the probe's answers into permission statuses, asking it again on each call and keeping no
 * status itself.
 */
#include "core/spaces/Permissions.h"

namespace vorlune {

namespace {

PermissionStatus yesNo(bool granted)
{
    return granted ? PermissionStatus::granted : PermissionStatus::denied;
}

} // namespace

PermissionStatus Permissions::microphoneStatus()
{
    const auto present = m_probe.hasAudioInput();
    // An absent answer is kept apart from a plain no: it gives notDetermined, while false gives
    // denied.
    if (!present)
        return PermissionStatus::notDetermined;
    return yesNo(*present);
}

PermissionStatus Permissions::speechRecognitionStatus()
{
    return yesNo(m_probe.hasSpeechModel());
}

PermissionStatus Permissions::accessibilityStatus()
{
    return yesNo(m_probe.hasInputControl());
}

PermissionStatus Permissions::screenCaptureStatus()
{
    return yesNo(m_probe.hasWindowCapture());
}

bool Permissions::promptAccessibilityOnce()
{
    // exchange sets the flag and returns its old value in one atomic step, so of several threads
    // calling together one gets true.
    return !m_prompted.exchange(true);
}

} // namespace vorlune
