#pragma once

namespace vorlune {

// The voice coordinator's timings, in seconds.
struct VoiceTuning {
    double cap = 5.0;
    double silence = 1.2;
    double earlyAcceptHold = 0.3;
    double doneHUDDelay = 0.8;
    double ambiguousHUDDelay = 3.0;
    double noneHUDDelay = 1.5;
    double permissionWait = 30.0;

    bool operator==(const VoiceTuning &) const = default;
};

} // namespace vorlune
