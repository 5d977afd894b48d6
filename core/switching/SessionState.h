#pragma once

#include "core/spaces/SessionProbe.h"
#include "core/spaces/WindowServer.h"
#include "core/switching/SwitchError.h"

#include <functional>

namespace vorlune {

// Whether a desktop switch can happen now: screen lock, the session on the
// console, and the desktop overview. Every answer is read fresh.
class SessionState {
public:
    // Without a window server the overview's window tests are false.
    explicit SessionState(SessionProbe &probe, WindowServer *windows = nullptr) : m_probe(probe), m_windows(windows) {}

    bool isScreenLocked();
    bool isOnConsole();
    bool isOverviewShowing();
    bool hasOverviewWindows();
    std::optional<SwitchError> blockingReason();

    // The desktop overview of the application itself; it has no windows of the
    // window manager to be recognised by, so its owner tells whether it is open.
    std::function<bool()> overviewShowing;

    // The owner of the desktop overview's windows: here the overview is Vorlune's
    // own stand-in, so its windows would carry Vorlune's window class.
    static inline const QString overviewWindowOwner = QStringLiteral("Vorlune");
    static constexpr qint64 overviewLayer = 20;
    static constexpr qint64 overviewBackdropLayer = 18;

private:
    struct OverviewCounts {
        int atOverviewLayer = 0;
        int atBackdropLayer = 0;
    };
    std::optional<OverviewCounts> countOverviewWindows(bool stopAtFirst);
    bool ownOverviewShowing() const { return overviewShowing && overviewShowing(); }

    SessionProbe &m_probe;
    WindowServer *m_windows;
};

} // namespace vorlune
