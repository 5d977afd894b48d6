#pragma once

#include <QPoint>
#include <optional>

namespace vorlune {

// A window of another program as a drag found it.
struct CarriedWindow {
    quint32 window = 0;
    QPoint origin; // its frame's top left, global coordinates

    bool operator==(const CarriedWindow &) const = default;
};

// The windows a drag can carry to another desktop: finding the one under the
// pointer, following its frame while the window manager moves it, and putting it
// on a desktop. Main thread only.
class WindowCarrier {
public:
    virtual ~WindowCarrier() = default;

    // The frontmost ordinary window of another program containing `point`.
    virtual std::optional<CarriedWindow> windowAt(QPoint point) = 0;
    // Absent once the window is gone or hidden.
    virtual std::optional<QPoint> windowOrigin(quint32 window) = 0;
    // Asks the window manager to put the window on the desktop at `index`.
    virtual bool moveToDesktop(quint32 window, int index) = 0;
    // Asks the window manager to raise and focus the window.
    virtual void activate(quint32 window) = 0;
};

} // namespace vorlune
