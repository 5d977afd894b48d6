#pragma once

#include <QList>
#include <QRectF>
#include <QString>
#include <optional>

namespace vorlune {

// One entry of the window manager's list of windows on screen, front to back.
struct OnScreenWindow {
    qint64 layer = 0; // 0: an ordinary application window
    qint32 ownerPid = 0;
    std::optional<QRectF> bounds; // top-left origin

    bool operator==(const OnScreenWindow &) const = default;
};

// The platform's side of the helper-window engine: tiny windows bound to one desktop
// each, and the activation of applications. Main thread only.
class HelperWindowHost {
public:
    virtual ~HelperWindowHost() = default;

    // Makes a helper window for a desktop of that display and orders it front; its
    // number, where a number outside 1…4294967295 means it has no usable id.
    virtual qint64 makeWindow(const QString &displayUuid) = 0;
    virtual void orderOutAndClose(qint64 window) = 0;
    // The desktops that hold the window, in the window manager's order.
    virtual QList<quint64> spacesForWindow(quint32 windowId) = 0;
    virtual void addWindowToSpaces(quint32 windowId, const QList<quint64> &spaces) = 0;
    virtual void removeWindowFromSpaces(quint32 windowId, const QList<quint64> &spaces) = 0;
    // Makes this application active and the window key and front.
    virtual void activateWindow(qint64 window) = 0;

    virtual bool isApplicationRunning(qint32 pid) = 0;
    // Running and an ordinary application (not an accessory or background one).
    virtual bool isRegularApplication(qint32 pid) = 0;
    virtual void activateApplication(qint32 pid) = 0;
    // The fallback owner of the focus when no window qualifies.
    virtual void activateFileManager() = 0;
    virtual qint32 ownPid() = 0;

    // The frame of the display's screen with a bottom-left origin, or nothing.
    virtual std::optional<QRectF> screenFrame(const QString &displayUuid) = 0;
    virtual double firstScreenHeight() = 0;
    // Nothing when the list cannot be read.
    virtual std::optional<QList<OnScreenWindow>> onScreenWindows() = 0;
};

} // namespace vorlune
