#pragma once

#include "core/spaces/WindowPictureCache.h"

#include <QString>
#include <functional>
#include <optional>

namespace vorlune {

// What a window says about its application: its WM_CLASS parts and its own icon
// (_NET_WM_ICON, the size nearest to 64 pixels; empty when it has none).
struct WindowApplication {
    QString instance;  // WM_CLASS res_name
    QString className; // WM_CLASS res_class
    WindowPicture icon;

    bool operator==(const WindowApplication &) const = default;
};

// The live window pictures: a cache kept filled off the main thread, and a way
// to picture the windows shown now.
class WindowPictureSource {
public:
    virtual ~WindowPictureSource() = default;

    virtual const WindowPictureCache &cache() const = 0;
    // Pictures are taken only while active (window pictures are turned on);
    // turning it off lets every window go and empties the cache.
    virtual void setActive(bool active) = 0;
    // Why no pictures can be had here, as a sentence for the user; none while they can.
    virtual std::optional<QString> problem() const = 0;
    // What `holder` made from the cache's pictures and keeps now takes `bytes`
    // (0: nothing); it counts against the cache's budget.
    virtual void setHeldElsewhere(const void *holder, qsizetype bytes) = 0;
    // Pictures the windows shown now again without waiting for it; `done` runs
    // afterwards on another thread.
    virtual void captureShown(std::function<void()> done) = 0;
    // What the window said when it was first managed; none for a window not seen.
    virtual std::optional<WindowApplication> application(quint32 window) const = 0;

    // A count that grows whenever a window other than Vorlune's own comes, goes,
    // is moved, resized, retitled, restacked or moved to another desktop, and,
    // while pictures are taken, when one is shown or hidden or the current desktop
    // changes; it counts every change the server made before the call. None when it cannot be told: whoever reads the windows
    // must then read them afresh.
    virtual std::optional<quint64> windowChanges() = 0;
    // `changed` runs on another thread once such changes have come to rest (none:
    // stop telling).
    virtual void watchWindows(std::function<void()> changed) = 0;

    static inline const QString noCompositeText =
        QStringLiteral("Window pictures are off: this display's X server has no Composite extension.");
    static inline const QString noDisplayText =
        QStringLiteral("Window pictures are off: the X display could not be opened.");
    static inline const QString refusedText =
        QStringLiteral("Window pictures are off: the X server refused to keep the windows' contents for Vorlune.");
};

} // namespace vorlune
