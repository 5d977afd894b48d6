#pragma once

#include <QList>
#include <QRectF>
#include <QString>
#include <QVariant>
#include <optional>

namespace vorlune {

// The window manager's desktop calls that may be missing, one per gated function
// of WindowServer, named after it. On X11 each stands for the EWMH properties it
// reads or sets (or for the connection itself); the backend tells which are
// there at the moment it is asked.
enum class WindowServerCall {
    connectionId,
    desktopsByDisplay,
    currentSpaceOnDisplay,
    activeDisplayIdentifier,
    spaceType,
    isDisplayAnimating,
    spacesForWindows,
    addWindowsToSpaces,
    removeWindowsFromSpaces,
};

// The name a call goes by in the call report.
QString windowServerCallName(WindowServerCall call);

// Which windows a window list holds.
enum class WindowListOption {
    all,                    // every window of every desktop, shown or not
    onScreenOnly,           // only the windows shown now
    excludeDesktopElements, // every window but the desktop background and its icons
};

// One entry of the window manager's window list, front to back. Fields are
// absent where the window does not tell (other programs set their own properties).
struct WindowInfo {
    quint32 number = 0;
    std::optional<qint64> layer;      // 0 = ordinary application window
    std::optional<qint64> ownerPid;
    std::optional<QString> ownerName;
    std::optional<QString> title;
    std::optional<QRectF> bounds;     // global coordinates, origin top left
    std::optional<double> alpha;

    bool operator==(const WindowInfo &) const = default;
};

// A running program as the system knows it by process id.
struct RunningAppInfo {
    std::optional<QString> bundleId;
    std::optional<QString> name;

    bool operator==(const RunningAppInfo &) const = default;
};

// The raw desktop functions of the window manager. Only EwmhSupport calls them,
// after checking hasCall() and that the desktops are published; an implementation may
// assume a function is present when it is called.
class WindowServer {
public:
    virtual ~WindowServer() = default;

    // Looked up at each call, never cached.
    virtual bool hasCall(WindowServerCall call) = 0;

    virtual quint32 connectionId() = 0;
    // A list of display dictionaries ("Display Identifier", "Spaces", "Current Space");
    // absent when the window manager gives nothing.
    virtual std::optional<QVariant> desktopsByDisplay() = 0;
    // 0 when the display is unknown.
    virtual quint64 currentSpaceOnDisplay(const QString &displayUuid) = 0;
    virtual bool isDisplayAnimating(const QString &displayUuid) = 0;
    // The display the user works on now.
    virtual std::optional<QString> activeDisplayIdentifier() = 0;
    virtual qint32 spaceType(quint64 space) = 0;
    // Elements that are not numbers are skipped by the caller.
    virtual std::optional<QVariantList> spacesForWindows(quint32 mask, const QList<quint32> &windows) = 0;
    virtual void addWindowsToSpaces(const QList<quint32> &windows, const QList<quint64> &spaces) = 0;
    virtual void removeWindowsFromSpaces(const QList<quint32> &windows, const QList<quint64> &spaces) = 0;

    // The window list, front to back; absent when it cannot be read.
    virtual std::optional<QList<WindowInfo>> windowList(WindowListOption option) = 0;
    virtual std::optional<RunningAppInfo> runningApplication(qint64 pid) = 0;
    // The window the window manager gave the input focus, while it is shown now: whose
    // it is (process, class, layer), and its title only where nothing else names it;
    // none when no shown window has the focus or it cannot be read. A few requests,
    // where the window list asks of every window.
    virtual std::optional<WindowInfo> focusedWindow() = 0;
};

} // namespace vorlune
