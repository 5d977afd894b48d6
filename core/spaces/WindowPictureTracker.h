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
    // The same for several windows shown at once, held together.
    void mapped(const QList<quint32> &windows);
    void unmapped(quint32 window);
    // Like unmapped(), but the picture waits for pictureLeft() while the held
    // contents are kept: desktops passed through one after another are never
    // pictured, as a window shown again is held afresh.
    void left(quint32 window);
    // Pictures the windows left since and lets their contents go; the number pictured.
    int pictureLeft();
    // A new size gives the window new contents: the held ones are out of date.
    void resized(quint32 window);
    void destroyed(quint32 window);
    // Pictures the windows left, then every shown window again; the number of shown
    // windows pictured.
    int captureShown();

    bool isFollowed(quint32 window) const { return m_windows.contains(window); }
    bool isHeld(quint32 window) const { return m_windows.value(window).held; }
    bool isLeft(quint32 window) const { return m_windows.value(window).left; }

private:
    struct Window {
        bool held = false;
        bool left = false; // hidden, its held contents not pictured yet
    };
    void capture(quint32 window);
    void forget(quint32 window);
    void hold(quint32 window);

    WindowPictureGrabber &m_grabber;
    WindowPictureCache &m_cache;
    QHash<quint32, Window> m_windows;
};

} // namespace vorlune
