#pragma once

#include "core/switching/VirtualOverview.h"

#include <memory>

struct xcb_connection_t;

namespace vorlune::x11 {

class X11WindowServer;

// The desktop overview stand-in over the live window manager: its screen is the
// root window, which spans every monitor, and its desktop requests go through
// the window-manager backend, so each desktop keeps its identity.
class X11Overview : public VirtualOverview {
public:
    explicit X11Overview(std::shared_ptr<X11WindowServer> server,
                               std::function<std::optional<SwitchError>()> sessionBlocking = {});

    // The root window's area; absent without a connection.
    static std::optional<QRectF> rootFrame(xcb_connection_t *connection, quint32 root);

private:
    std::shared_ptr<X11WindowServer> m_server;
};

} // namespace vorlune::x11
