#pragma once

#include <QHash>
#include <QRect>
#include <chrono>
#include <optional>

namespace vorlune {

// Tells when the windows' changes have come to rest: once no change came for
// `quiet`, or `longest` after the first change not told yet, however busy the
// windows stay. Some window managers keep sending a window's configure event
// unchanged (fluxbox, for each of its state changes, as a window asks for
// attention): such an event is no change, and one that keeps coming never holds
// the telling off for longer than `longest`.
class WindowChangeWatch {
public:
    using Clock = std::chrono::steady_clock;

    WindowChangeWatch(std::chrono::milliseconds quiet, std::chrono::milliseconds longest)
        : m_quiet(quiet), m_longest(longest)
    {
    }

    // A change at `now`.
    void changed(Clock::time_point now);
    // Whether a window's configure event changes anything: only when its frame
    // differs from the last one of the same kind (`sent` by another client, in root
    // coordinates, or the server's own, in its parent's). Keeps the frame.
    bool configured(quint32 window, const QRect &frame, bool sent);
    void forget(quint32 window);
    // Gives back what the frames of windows gone took.
    void squeeze();

    // True, once, when the changes since the last telling are due to be told.
    bool due(Clock::time_point now);
    // How long from `now` until they are due; none when nothing waits to be told.
    std::optional<std::chrono::milliseconds> untilDue(Clock::time_point now) const;

private:
    std::optional<Clock::time_point> dueAt() const;

    std::chrono::milliseconds m_quiet;
    std::chrono::milliseconds m_longest;
    std::optional<Clock::time_point> m_first; // the first change not told yet
    Clock::time_point m_last;                 // the latest
    QHash<quint32, QRect> m_frames;           // as the server last told them
    QHash<quint32, QRect> m_sentFrames;       // as the window manager last told them
};

} // namespace vorlune
