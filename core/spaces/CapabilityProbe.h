#pragma once

#include <optional>

namespace vorlune {

// What this system can do, standing in for the privacy permissions: Linux grants
// them by what is installed and running, not by asking the user.
class CapabilityProbe {
public:
    virtual ~CapabilityProbe() = default;

    // An X11 session with synthetic input and raw input events.
    virtual bool hasInputControl() = 0;
    // Window pictures can be taken.
    virtual bool hasWindowCapture() = 0;
    // Absent when the audio devices cannot be listed.
    virtual std::optional<bool> hasAudioInput() = 0;
    virtual bool hasSpeechModel() = 0;
};

} // namespace vorlune
