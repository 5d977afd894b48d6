#pragma once

#include "core/spaces/LiveSpaceProvider.h"
#include "core/spaces/Permissions.h"
#include "core/spaces/ServerWindowSource.h"
#include "core/switching/SessionState.h"
#include "platform/x11/LogindSessionProbe.h"
#include "platform/x11/PreviewCapture.h"
#include "platform/x11/RandrDisplaySource.h"
#include "platform/x11/X11CapabilityProbe.h"
#include "platform/x11/X11SystemEvents.h"
#include "platform/x11/X11WindowServer.h"

#include <memory>

namespace vorlune::x11 {

// The live desktop layer wired as the application uses it; one instance, owned
// by the application state, created on the main thread after the application object.
class X11Platform {
public:
    explicit X11Platform(QDBusConnection systemBus = QDBusConnection::systemBus(),
                         X11WindowServer::Options options = {});

    // Also the DesktopControl of the desktop operations; the desktop overview's
    // drivers share it.
    const std::shared_ptr<X11WindowServer> windowServer;
    EwmhSupport api;
    RandrDisplaySource displaySource;
    DisplayHelpers displays;
    LiveSpaceProvider spaceProvider;
    LogindSessionProbe sessionProbe;
    // Without the window list: EWMH has no overview windows to recognise, so the
    // owner sets sessionState.overviewShowing to its own desktop overview's state.
    SessionState sessionState;
    X11CapabilityProbe capabilities;
    Permissions permissions;
    ServerWindowSource windowSource;
    X11SystemEvents systemEvents;
    PreviewCapture previewCapture;
};

} // namespace vorlune::x11
