/*
 * Wires the desktop layer together in one initialiser list, handing earlier parts to later ones.
 */
#include "platform/x11/X11Platform.h"

namespace vorlune::x11 {

// Members are built in the header's order, so windowServer must stay declared ahead of api and
// previewCapture, which dereference it.
X11Platform::X11Platform(QDBusConnection systemBus, X11WindowServer::Options options)
    : windowServer(std::make_shared<X11WindowServer>(options))
    , api(*windowServer)
    , displaySource(options.displayName)
    , displays(displaySource)
    , spaceProvider(api, displays, true)
    , sessionProbe(systemBus)
    , sessionState(sessionProbe)
    , capabilities(options.displayName)
    , permissions(capabilities)
    , windowSource(api)
    , systemEvents(options.displayName, systemBus)
    , previewCapture(windowServer->connection())
{
}

} // namespace vorlune::x11
