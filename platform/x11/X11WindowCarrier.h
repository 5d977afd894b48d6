#pragma once

#include "core/spaces/WindowCarrier.h"

namespace vorlune::x11 {

class X11WindowServer;

// Windows through the window manager's client list, _NET_WM_DESKTOP and
// _NET_ACTIVE_WINDOW requests. Windows of this process are never carried.
class X11WindowCarrier : public WindowCarrier {
public:
    explicit X11WindowCarrier(X11WindowServer &server) : m_server(server) {}

    std::optional<CarriedWindow> windowAt(QPoint point) override;
    std::optional<QPoint> windowOrigin(quint32 window) override;
    bool moveToDesktop(quint32 window, int index) override;
    void activate(quint32 window) override;

private:
    X11WindowServer &m_server;
};

} // namespace vorlune::x11
