#pragma once

#include "core/switching/HelperWindowHost.h"

#include <functional>

typedef struct _XDisplay Display;

namespace vorlune {
class EwmhSupport;
}

namespace vorlune::x11 {

// Putting windows on desktops, as the window-server layer does it for every window.
struct HelperPlacement {
    std::function<QList<quint64>(quint32 window)> spacesForWindow;
    std::function<void(quint32 window, const QList<quint64> &spaces)> addWindowToSpaces;
    std::function<void(quint32 window, const QList<quint64> &spaces)> removeWindowFromSpaces;

    // Through the window manager's gated wrappers, as every other window of the application.
    static HelperPlacement over(EwmhSupport &api);
};

// The helper windows on X11: real 1×1 managed windows, kept off the taskbar and the
// pager, taking neither keyboard nor pointer, one pinned to each desktop. Activating
// one asks for its desktop first, since window managers do not switch desktops to
// activate a window elsewhere. Its own X connection; main thread only.
class X11HelperWindowHost final : public HelperWindowHost {
public:
    explicit X11HelperWindowHost(HelperPlacement placement, const char *displayName = nullptr);
    ~X11HelperWindowHost() override;
    X11HelperWindowHost(const X11HelperWindowHost &) = delete;
    X11HelperWindowHost &operator=(const X11HelperWindowHost &) = delete;

    bool isOpen() const { return m_display != nullptr; }

    qint64 makeWindow(const QString &displayUuid) override;
    void orderOutAndClose(qint64 window) override;
    QList<quint64> spacesForWindow(quint32 windowId) override;
    void addWindowToSpaces(quint32 windowId, const QList<quint64> &spaces) override;
    void removeWindowFromSpaces(quint32 windowId, const QList<quint64> &spaces) override;
    void activateWindow(qint64 window) override;
    bool isApplicationRunning(qint32 pid) override;
    bool isRegularApplication(qint32 pid) override;
    void activateApplication(qint32 pid) override;
    void activateFileManager() override;
    qint32 ownPid() override;
    std::optional<QRectF> screenFrame(const QString &displayUuid) override;
    double firstScreenHeight() override;
    std::optional<QList<OnScreenWindow>> onScreenWindows() override;

    // How long a placement waits for the window manager to confirm it.
    int placementTimeoutMs = 100;
    // How long a new window waits for the window manager to take it on: a desktop
    // request for a window it does not manage yet is ignored, and some window
    // managers take seconds on a busy machine.
    int manageTimeoutMs = 2000;

private:
    struct ClientWindow {
        unsigned long window = 0;
        qint32 pid = 0;
        bool ordinary = false;
        std::optional<QRectF> bounds;
    };
    // The clients shown on the current desktop, front to back.
    QList<ClientWindow> shownClients();
    void waitForPlacement(quint32 windowId, const std::function<bool()> &placed);
    // Waits up to `timeoutMs` for `done`, looking again at each change of the window's `property`.
    void waitForProperty(quint32 windowId, const char *property, int timeoutMs, const std::function<bool()> &done);
    bool hasProperty(unsigned long window, const char *property);
    void drainEvents();

    HelperPlacement m_placement;
    Display *m_display = nullptr;
};

} // namespace vorlune::x11
