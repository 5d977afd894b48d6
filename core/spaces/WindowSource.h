#pragma once

#include "core/spaces/DesktopWindow.h"

#include <QList>
#include <optional>

namespace vorlune {

class WindowSource {
public:
    virtual ~WindowSource() = default;
    // Application windows, front to back.
    virtual QList<DesktopWindow> windows() = 0;
    // The same, or none when the list cannot be read.
    virtual std::optional<QList<DesktopWindow>> readWindows() { return windows(); }
    virtual QList<quint64> spacesOfWindow(quint32 window) = 0;
};

} // namespace vorlune
