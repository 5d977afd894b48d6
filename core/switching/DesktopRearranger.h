#pragma once

#include "core/spaces/DesktopControl.h"

#include <memory>

namespace vorlune {

// Adds, deletes and reorders the window manager's desktops, which it knows only
// by position, so that each desktop's windows, name and identity stay together.
// Each operation asks the window manager and reports whether every request was
// sent; only a fresh reading tells whether it followed them.
class DesktopRearranger {
public:
    explicit DesktopRearranger(std::shared_ptr<DesktopControl> control);

    // One more desktop at the end; its identity is made when the layer next reads it.
    bool addDesktop();
    // The desktop's windows go to the desktop before it (after it, for the first);
    // the user stays on the desktop they were on, or on that neighbour.
    bool deleteDesktop(int index);
    // Takes the desktop at `from` out and puts it back at `to`.
    bool moveDesktop(int from, int to);

    // Window managers pad, keep or rewrite the names when the count changes, so an
    // add or a delete writes its names again once the new count is published.
    // Nothing waits for that here: whoever drives the operation asks, on its own
    // time, until the names are in (or gives up and writes them anyway).
    bool hasPendingNames() const { return m_pending.has_value(); }
    // Writes the pending names when the window manager has published their count;
    // true once nothing is pending.
    bool writeNamesIfPublished();
    // Writes the pending names whatever the count.
    void writePendingNames();

    // Where a deleted desktop's windows go, counted after the deletion.
    static int neighbourAfterDeleting(int index) { return index > 0 ? index - 1 : 0; }

private:
    struct PendingNames {
        int count = 0;
        QStringList names;
    };
    void writeNamesOnceCounted(int count, const QStringList &names);

    std::shared_ptr<DesktopControl> m_control;
    std::optional<PendingNames> m_pending;
};

} // namespace vorlune
