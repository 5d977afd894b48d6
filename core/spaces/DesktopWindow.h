#pragma once

#include <QRectF>
#include <QString>

namespace vorlune {

// One ordinary application window, as the window index sees it.
struct DesktopWindow {
    quint32 id = 0;
    qint32 ownerPid = 0; // 0: the window names no process on this computer
    QString ownerName;
    QString title;
    QRectF bounds; // global coordinates, origin top left
    int zOrder = 0; // position in the window list, 0 = frontmost

    bool operator==(const DesktopWindow &) const = default;
};

} // namespace vorlune
