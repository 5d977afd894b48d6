#pragma once

#include "core/switching/HelperWindowHost.h"

#include <QHash>
#include <QStringList>
#include <functional>
#include <map>

namespace vorlune::fake {

// Helper windows and applications kept in memory. Every call that changes
// something is written to `log` ("make 1", "add 1 101", "activateWindow 1", …).
class FakeHelperWindowHost final : public HelperWindowHost {
public:
    struct App {
        bool regular = true;
    };

    qint64 makeWindow(const QString &displayUuid) override;
    void orderOutAndClose(qint64 window) override;
    QList<quint64> spacesForWindow(quint32 windowId) override;
    void addWindowToSpaces(quint32 windowId, const QList<quint64> &spaces) override;
    void removeWindowFromSpaces(quint32 windowId, const QList<quint64> &spaces) override;
    void activateWindow(qint64 window) override;
    bool isApplicationRunning(qint32 pid) override { return apps.contains(pid); }
    bool isRegularApplication(qint32 pid) override { return apps.contains(pid) && apps.value(pid).regular; }
    void activateApplication(qint32 pid) override;
    void activateFileManager() override;
    qint32 ownPid() override { return pid; }
    std::optional<QRectF> screenFrame(const QString &displayUuid) override;
    double firstScreenHeight() override { return primaryHeight; }
    std::optional<QList<OnScreenWindow>> onScreenWindows() override { return windowList; }

    // Where each window is; a window the map lacks is on no desktop.
    std::map<quint32, QList<quint64>> spacesOf;
    // False: the window manager cannot place windows (every list reads empty).
    bool placesWindows = true;
    // Numbers handed out next; set outside 1…2^32−1 to make unusable windows.
    qint64 nextWindow = 1;
    QHash<qint32, App> apps;
    qint32 pid = 4242;
    QHash<QString, QRectF> frames;
    double primaryHeight = 0;
    std::optional<QList<OnScreenWindow>> windowList = QList<OnScreenWindow>{};
    std::function<void(qint64 window)> onActivateWindow;
    std::function<void(qint32 pid)> onActivateApplication;
    QStringList log;
    int windowsOpen = 0;
    // How often the placement of a window was read.
    int placementReads = 0;
};

} // namespace vorlune::fake
