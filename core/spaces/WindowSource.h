#pragma once

#include "core/spaces/DesktopWindow.h"

#include <QList>

namespace vorlune {

class WindowSource {
public:
    virtual ~WindowSource() = default;
    // Application windows, front to back.
    virtual QList<DesktopWindow> windows() = 0;
    virtual QList<quint64> spacesOfWindow(quint32 window) = 0;
};

} // namespace vorlune
