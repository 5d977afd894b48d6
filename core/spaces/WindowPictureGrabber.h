#pragma once

#include "core/spaces/WindowPicture.h"

#include <QList>
#include <QSet>
#include <optional>

namespace vorlune {

// What the picture tracker needs of the window system: windows whose contents are
// kept off screen, and a hold on those contents that outlives the window being
// hidden (so a window can still be pictured just after its desktop was left).
class WindowPictureGrabber {
public:
    virtual ~WindowPictureGrabber() = default;

    // Starts keeping the window's contents; false when the window system refuses.
    virtual bool follow(quint32 window) = 0;
    virtual void unfollow(quint32 window) = 0;
    // Holds the window's contents as they are now drawn (the window is shown).
    virtual bool hold(quint32 window) = 0;
    // The same for several windows, with one wait for the window system: those held.
    virtual QSet<quint32> holdAll(const QList<quint32> &windows)
    {
        QSet<quint32> held;
        for (const quint32 window : windows) {
            if (hold(window))
                held.insert(window);
        }
        return held;
    }
    virtual void release(quint32 window) = 0;
    // The held contents as a picture scaled to WindowPictureCache::storedSize; none
    // when nothing is held or the contents cannot be read.
    virtual std::optional<WindowPicture> grab(quint32 window) = 0;
};

} // namespace vorlune
