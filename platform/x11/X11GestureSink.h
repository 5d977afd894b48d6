#pragma once

#include "core/switching/GestureSink.h"

#include <chrono>
#include <mutex>
#include <optional>
#include <utility>

typedef struct _XDisplay Display;

namespace vorlune::x11 {

// The swipe engine's steps on X11: a completed step (phase ended) moves the current
// desktop one position, in the direction of its sign. Positive values mean a higher
// index. The steps of a swipe are held until flush() and sent as one request for the
// desktop they lead to, so the window manager switches once however far the swipe
// goes, and shows no desktop on the way. A swipe that follows a request the window
// manager has not shown yet goes on from the desktop asked for. Its own X connection,
// used from the engine's background thread under a lock.
class X11GestureSink final : public GestureSink {
public:
    // Opens a connection to the display named by DISPLAY (or `displayName`).
    explicit X11GestureSink(const char *displayName = nullptr);
    ~X11GestureSink() override;
    X11GestureSink(const X11GestureSink &) = delete;
    X11GestureSink &operator=(const X11GestureSink &) = delete;

    bool isOpen() const { return m_display != nullptr; }

    bool canSynthesizeInput() override;
    std::optional<QPointF> pointerLocation() override;
    void warpPointer(QPointF location) override;
    std::optional<QPointF> displayCentre(const QString &displayUuid) override;
    void post(const SwipeEvent &fields) override;
    void flush() override;

    // How long an unanswered request counts as the starting point of the next step.
    int pendingStepMs = 500;

private:
    // The steps posted since the last flush: from where, towards where.
    struct Held {
        unsigned long from = 0;
        unsigned long count = 0;
        unsigned long target = 0;
    };
    // The current desktop and the number of desktops a new run of steps starts from.
    std::optional<std::pair<unsigned long, unsigned long>> startingPoint();

    std::mutex m_mutex;
    Display *m_display = nullptr;
    bool m_canSynthesizeInput = false;
    std::optional<unsigned long> m_pending;
    int m_unanswered = 0; // requests the window manager has not shown yet
    std::optional<unsigned long> m_count; // desktops, as read at the start of the swipe
    std::chrono::steady_clock::time_point m_pendingSince;
    std::optional<Held> m_held;
};

} // namespace vorlune::x11
