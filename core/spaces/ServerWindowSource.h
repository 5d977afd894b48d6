#pragma once

#include "core/spaces/EwmhSupport.h"
#include "core/spaces/WindowSource.h"

namespace vorlune {

// The window source over the window manager's window list.
class ServerWindowSource : public WindowSource {
public:
    explicit ServerWindowSource(EwmhSupport &api) : m_api(api) {}

    QList<DesktopWindow> windows() override;
    std::optional<QList<DesktopWindow>> readWindows() override;
    QList<quint64> spacesOfWindow(quint32 window) override;

    static constexpr double minimumAlpha = 0.05;

    // The filter applied to a list, in order; exposed for tests.
    static QList<DesktopWindow> applicationWindows(const QList<WindowInfo> &list);

private:
    EwmhSupport &m_api;
};

} // namespace vorlune
