/*
 * Follows the windows the grabber accepts and keeps at most one hold on each one's contents,
 * recorded in m_windows, which the event handlers update and the capturing calls read. A picture
 * goes from the grabber to the cache in capture(), which needs a hold, so a window being hidden is
 * pictured before its hold is released. left() puts that work off until pictureLeft(), unless the
 * window is shown again first.
 */
#include "core/spaces/WindowPictureTracker.h"

namespace vorlune {

void WindowPictureTracker::clientsChanged(const QList<quint32> &clients, const QSet<quint32> &shown)
{
    const QSet<quint32> now(clients.begin(), clients.end());
    // keys() is a copy, so forget() can remove entries while the loop runs.
    for (const quint32 window : m_windows.keys()) {
        if (!now.contains(window))
            forget(window);
    }
    for (const quint32 window : clients) {
        if (m_windows.contains(window))
            continue;
        // A refused window gets no entry, so the next call tries it again.
        if (!m_grabber.follow(window))
            continue;
        m_windows.insert(window, Window{});
        if (shown.contains(window))
            hold(window);
    }
    m_cache.keepOnly(QSet<quint32>(m_windows.keyBegin(), m_windows.keyEnd()));
}

void WindowPictureTracker::mapped(quint32 window)
{
    if (m_windows.contains(window))
        hold(window);
}

void WindowPictureTracker::mapped(const QList<quint32> &windows)
{
    QList<quint32> followed;
    for (const quint32 window : windows) {
        if (!m_windows.contains(window) || followed.contains(window))
            continue;
        if (m_windows.value(window).held)
            m_grabber.release(window);
        followed.append(window);
    }
    if (followed.isEmpty())
        return;
    const QSet<quint32> held = m_grabber.holdAll(followed);
    // The fresh entry also clears `left`, so a window shown again drops out of pictureLeft().
    for (const quint32 window : std::as_const(followed))
        m_windows[window] = Window{held.contains(window)};
}

void WindowPictureTracker::unmapped(quint32 window)
{
    if (!isHeld(window))
        return;
    // The held contents are those last shown: the picture of the desktop just left.
    capture(window);
    m_grabber.release(window);
    m_windows[window] = Window{};
}

void WindowPictureTracker::left(quint32 window)
{
    if (isHeld(window))
        m_windows[window].left = true;
}

int WindowPictureTracker::pictureLeft()
{
    // Collected first, because unmapped() writes to m_windows.
    QList<quint32> left;
    for (auto it = m_windows.cbegin(); it != m_windows.cend(); ++it) {
        if (it->left)
            left.append(it.key());
    }
    for (const quint32 window : std::as_const(left))
        unmapped(window);
    return int(left.size());
}

void WindowPictureTracker::resized(quint32 window)
{
    // The contents of a window left are those it last showed, whatever its size now.
    if (!isHeld(window) || isLeft(window))
        return;
    m_grabber.release(window);
    // Cleared so that hold() does not release a second time.
    m_windows[window].held = false;
    hold(window);
}

void WindowPictureTracker::destroyed(quint32 window)
{
    if (m_windows.contains(window))
        forget(window);
    m_cache.evict(window);
}

int WindowPictureTracker::captureShown()
{
    // Windows left give up their holds here, so the count below covers shown ones only: with three
    // held, one of them left, it is 2.
    pictureLeft();
    int pictured = 0;
    for (auto it = m_windows.cbegin(); it != m_windows.cend(); ++it) {
        if (!it->held)
            continue;
        capture(it.key());
        ++pictured;
    }
    return pictured;
}

void WindowPictureTracker::capture(quint32 window)
{
    // A failed grab leaves the older picture in the cache.
    if (auto picture = m_grabber.grab(window))
        m_cache.store(window, std::move(*picture));
}

void WindowPictureTracker::hold(quint32 window)
{
    if (m_windows.value(window).held)
        m_grabber.release(window);
    m_windows[window] = Window{m_grabber.hold(window)};
}

void WindowPictureTracker::forget(quint32 window)
{
    if (m_windows.value(window).held)
        m_grabber.release(window);
    m_grabber.unfollow(window);
    m_windows.remove(window);
    m_cache.evict(window);
}

} // namespace vorlune
