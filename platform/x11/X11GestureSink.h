#pragma once

#include "core/switching/GestureSink.h"

#include <chrono>
#include <mutex>

typedef struct _XDisplay Display;

namespace vorlune::x11 {

// The swipe engine's steps on X11: a completed step (phase ended) moves the current
// desktop one position, in the direction of its sign. Positive values mean a higher
// index. Steps posted back to back do not wait for the window manager: each one
// moves on from where the previous one asked to go, so a long swipe costs one round
// of the window manager per desktop, not a wait for each. Its own X connection, used
// from the engine's background thread under a lock.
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

    // How long an unanswered request counts as the starting point of the next step.
    int pendingStepMs = 500;

private:
    std::mutex m_mutex;
    Display *m_display = nullptr;
    bool m_trusted = false;
    std::optional<unsigned long> m_pending;
    int m_unanswered = 0; // requests the window manager has not shown yet
    std::optional<unsigned long> m_count; // desktops, as read at the start of the swipe
    std::chrono::steady_clock::time_point m_pendingSince;
};

} // namespace vorlune::x11
