#pragma once

#include <QList>
#include <QStringList>
#include <optional>

namespace vorlune {

// Where a window is: on one desktop (by index) or on every desktop.
struct WindowPlacement {
    quint32 window = 0;
    std::optional<int> desktop; // absent: on every desktop

    bool operator==(const WindowPlacement &) const = default;
};

// The window manager's desktops by index, for the operations that add, delete and
// reorder desktops. Requests are asked of the window manager; a fresh read tells
// whether it followed them.
class DesktopControl {
public:
    virtual ~DesktopControl() = default;

    // The most desktops a window manager keeps; a count beyond it is taken as damage
    // and a request beyond it is not sent.
    static constexpr int maximumDesktops = 1024;

    virtual std::optional<int> desktopCount() = 0;
    virtual std::optional<int> currentDesktop() = 0;
    // The window manager publishes the new count on its own time.
    virtual bool requestDesktopCount(int count) = 0;
    virtual bool requestCurrentDesktop(int index) = 0;
    // Application windows (not docks or the desktop background), in stacking order.
    virtual QList<WindowPlacement> windowPlacements() = 0;
    virtual bool moveWindowToDesktop(quint32 window, std::optional<int> desktop) = 0;
    // Moves the desktops' identities along with their windows (the names follow
    // through the desktop names' one writer):
    // position i takes the identity that was at order[i]. An order shorter than
    // the list drops the identities not named (a deleted desktop); call it before
    // lowering the count. Each old index may appear at most once.
    virtual bool permuteDesktopIdentities(const QList<int> &order) = 0;
};

} // namespace vorlune
