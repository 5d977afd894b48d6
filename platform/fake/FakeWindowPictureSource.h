#pragma once

#include "core/common/MapLookup.h"
#include "core/spaces/WindowPictureSource.h"

#include <QHash>

namespace vorlune::fake {

// Window pictures kept in memory: tests store what they want in the cache, and
// each captureShown runs `onCapture` (the windows "shown" being pictured again)
// before answering at once. Window changes are not followed unless a test sets
// `changes`, and tells of a change with changed().
class FakeWindowPictureSource : public WindowPictureSource {
public:
    WindowPictureCache pictures;
    std::optional<QString> unavailable;
    QHash<quint32, WindowApplication> applications;
    std::function<void()> onCapture;
    int captures = 0;
    bool active = true;
    std::optional<quint64> changes;
    std::function<void()> watcher;

    void setActive(bool on) override { active = on; }
    const WindowPictureCache &cache() const override { return pictures; }
    void setHeldElsewhere(const void *holder, qsizetype bytes) override { pictures.setHeldElsewhere(holder, bytes); }
    std::optional<QString> problem() const override { return unavailable; }
    void captureShown(std::function<void()> done) override
    {
        ++captures;
        if (onCapture)
            onCapture();
        if (done)
            done();
    }
    std::optional<WindowApplication> application(quint32 window) const override
    {
        return valueFor(applications, window);
    }
    std::optional<quint64> windowChanges() override { return changes; }
    void watchWindows(std::function<void()> changed) override { watcher = std::move(changed); }

    // A window changed: the count grows and the watcher is told.
    void changed()
    {
        changes = changes.value_or(0) + 1;
        if (watcher)
            watcher();
    }
};

} // namespace vorlune::fake
