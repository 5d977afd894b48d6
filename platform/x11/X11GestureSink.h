#pragma once

#include "core/switching/GestureSink.h"

#include <mutex>

typedef struct _XDisplay Display;

namespace vorlune::x11 {

// The swipe engine's steps on X11: a completed step (phase ended) moves the current
// desktop one position, in the direction of its sign, and returns once the window
// manager shows it, as a finished swipe would. Positive values mean a higher index.
// Its own X connection, used from the engine's background thread under a lock.
class X11GestureSink final : public GestureSink {
public:
    // Opens a connection to the display named by DISPLAY (or `displayName`).
    explicit X11GestureSink(const char *displayName = nullptr);
    ~X11GestureSink() override;
    X11GestureSink(const X11GestureSink &) = delete;
    X11GestureSink &operator=(const X11GestureSink &) = delete;

    bool isOpen() const { return m_display != nullptr; }

    bool accessibilityTrusted() override;
    std::optional<QPointF> pointerLocation() override;
    void warpPointer(QPointF location) override;
    std::optional<QPointF> displayCentre(const QString &displayUuid) override;
    void post(const GestureFields &fields) override;

    // How long a step waits for the window manager to show the next desktop.
    int stepTimeoutMs = 200;

private:
    std::mutex m_mutex;
    Display *m_display = nullptr;
};

} // namespace vorlune::x11
