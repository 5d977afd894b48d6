#pragma once

#include "core/spaces/DesktopControl.h"
#include "core/spaces/DesktopNamesKeeper.h"

#include <QHash>

#include <memory>

namespace vorlune {

// Adds, deletes and reorders the window manager's desktops, which it knows only
// by position, so that each desktop's windows, name and identity stay together.
// Each operation asks the window manager and reports whether every request was
// sent; only a fresh reading tells whether it followed them.
class DesktopRearranger {
public:
    explicit DesktopRearranger(std::shared_ptr<DesktopControl> control);

    // The one writer of the names pagers show, told of every add, delete and move
    // so that each name stays with its desktop; it must outlive the operations.
    // Without one the names stay by place, as the window manager keeps them.
    void keepNamesWith(DesktopNamesKeeper *names) { m_names = names; }

    // One more desktop at the end; its identity is made when the layer next reads it.
    bool addDesktop();
    // The desktop's windows go to the desktop before it (after it, for the first);
    // the user stays on the desktop they were on, or on that neighbour.
    bool deleteDesktop(int index);
    // Takes the desktop at `from` out and puts it back at `to`.
    bool moveDesktop(int from, int to);

    // The window manager follows requests on its own time, and some pad, keep or
    // rewrite the names when the count changes. So an add or a delete has its
    // names written again once the new count is published, and the next step reads the
    // desktops only once the windows and the current desktop are where they were
    // sent. Nothing waits for that here: whoever drives the operation asks, on
    // its own time, until all is in (or gives up).
    // Has the names written again once the count asked for is published; true once
    // the window manager shows everything asked of it.
    bool settle();
    // Has the names written again whatever the count and stops waiting for the rest.
    void stopWaiting();

    // Where a deleted desktop's windows go, counted after the deletion.
    static int neighbourAfterDeleting(int index) { return index > 0 ? index - 1 : 0; }

private:
    void writeNamesOnceCounted(int count);
    bool moveWindow(quint32 window, int desktop);
    bool showDesktop(int index);

    std::shared_ptr<DesktopControl> m_control;
    DesktopNamesKeeper *m_names = nullptr;
    std::optional<int> m_pendingCount; // the names are written again once it is published
    QHash<quint32, int> m_pendingMoves; // window -> the desktop it was sent to
    std::optional<int> m_pendingCurrent;
};

} // namespace vorlune
