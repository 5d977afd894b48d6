#pragma once

namespace vorlune {

// The facts about this computer that decide whether a tour step can be done now.
struct TourEnvironment {
    // Desktops of the screen under the pointer, full-screen application desktops not counted.
    int desktopsOnCursorDisplay = 0;
    // The speech model is installed.
    bool speechGranted = false;
    // A microphone is connected.
    bool microphoneGranted = false;
    // Synthetic and raw input work (XTest and XInput2).
    bool accessibilityGranted = false;
    // "dragToMove.enabled".
    bool dragToMoveEnabled = false;
    // This program can carry a window to another desktop by a modifier drag at all.
    bool dragToMoveAvailable = false;

    bool operator==(const TourEnvironment &) const = default;

    // Three desktops and everything available: no step is blocked.
    static constexpr TourEnvironment ready() { return {3, true, true, true, true, true}; }
};

} // namespace vorlune
