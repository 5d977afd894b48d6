#pragma once

#include <QList>

namespace vorlune {

// Keeps the desktop names that pagers, panels and the window manager's own
// switcher show with their desktops while Vorlune adds, deletes and reorders
// them. The window manager keeps those names by place only, so whoever moves
// desktops tells the one writer of the names, which knows each desktop's name.
class DesktopNamesKeeper {
public:
    virtual ~DesktopNamesKeeper() = default;

    // The desktops' identities were just put in a new order: position i took the
    // desktop at order[i], and an order shorter than the list drops the others
    // (a deleted desktop), before the count is lowered. Each name goes with its desktop.
    virtual void desktopsReordered(const QList<int> &order) = 0;
    // The window manager published the count Vorlune asked for, and may have
    // written names of its own as it did: each desktop's name goes back on it.
    virtual void desktopCountChanged() = 0;
};

} // namespace vorlune
