#pragma once

#include "core/spaces/WindowPictureCache.h"
#include "core/spaces/WindowPictureGrabber.h"

#include <QHash>
#include <QList>
#include <QSet>

namespace vorlune {

// Keeps the picture cache filled from what the window system shows. Windows of
// other desktops are hidden, so a window is pictured while its desktop is shown:
// when asked (the Board opens) and as it is hidden (the user leaves its desktop),
// from the contents held until then. A window that goes loses its picture at
// once. Runs on the capture thread, which feeds it the window system's events.
class WindowPictureTracker {
public:
    WindowPictureTracker(WindowPictureGrabber &grabber, WindowPictureCache &cache) : m_grabber(grabber), m_cache(cache) {}

    // The managed windows now, and which of them are shown.
    void clientsChanged(const QList<quint32> &clients, const QSet<quint32> &shown);
    void mapped(quint32 window);
    void unmapped(quint32 window);
    // A new size gives the window new contents: the held ones are out of date.
    void resized(quint32 window);
    void destroyed(quint32 window);
    // Pictures every shown window again; the number pictured.
    int captureShown();

    bool isFollowed(quint32 window) const { return m_windows.contains(window); }
    bool isHeld(quint32 window) const { return m_windows.value(window).held; }

private:
    struct Window {
        bool held = false;
    };
    void capture(quint32 window);
    void forget(quint32 window);
    void hold(quint32 window);

    WindowPictureGrabber &m_grabber;
    WindowPictureCache &m_cache;
    QHash<quint32, Window> m_windows;
};

} // namespace vorlune
