/*
 * Gives the generic overview the X root window's geometry as its screen area, asked for again on
 * each call and absent once the server object or its connection is gone.
 */
#include "platform/x11/X11Overview.h"

#include "platform/x11/X11WindowServer.h"

#include <xcb/xcb.h>

namespace vorlune::x11 {

// The base is initialised before m_server, so server is still filled when it is captured weakly,
// and is moved from last.
X11Overview::X11Overview(std::shared_ptr<X11WindowServer> server,
                                     std::function<std::optional<SwitchError>()> sessionBlocking)
    : VirtualOverview(
          server,
          [weak = std::weak_ptr<X11WindowServer>(server)]() -> std::optional<QRectF> {
              const std::shared_ptr<X11WindowServer> live = weak.lock();
              if (!live || !live->isConnected())
                  return std::nullopt;
              return rootFrame(live->connection(), live->rootWindow());
          },
          std::move(sessionBlocking)),
      m_server(std::move(server))
{
    paced = false;
}

std::optional<QRectF> X11Overview::rootFrame(xcb_connection_t *connection, quint32 root)
{
    if (!connection || xcb_connection_has_error(connection))
        return std::nullopt;
    xcb_get_geometry_reply_t *geometry =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, root), nullptr);
    if (!geometry)
        return std::nullopt;
    const QRectF frame(geometry->x, geometry->y, geometry->width, geometry->height);
    free(geometry);
    return frame;
}

} // namespace vorlune::x11
