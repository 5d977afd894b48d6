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

    // How long adding or deleting waits for the window manager to publish the new
    // count before writing the names (it answers within milliseconds when well).
    int countWaitMs = 1000;

    // Where a deleted desktop's windows go, counted after the deletion.
    static int neighbourAfterDeleting(int index) { return index > 0 ? index - 1 : 0; }

private:
    std::shared_ptr<DesktopControl> m_control;
};

} // namespace vorlune
