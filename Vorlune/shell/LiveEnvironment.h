#pragma once

#include "Vorlune/state/AppState.h"
#include "platform/x11/X11Platform.h"

#include <QDBusConnection>
#include <memory>

namespace vorlune::x11 {
class CompositeWindowPictures;
class ScreenSaverIdleSource;
class X11GestureSink;
class X11HelperWindowHost;
} // namespace vorlune::x11

namespace vorlune::app {

// The live X11 pieces the application state runs on: the desktop layer, the
// swipe and helper-window seams of the switcher, and the idle time. Built once
// on the main thread after the application object, and kept for as long as the
// AppState made from it.
class LiveEnvironment {
public:
    explicit LiveEnvironment(QDBusConnection systemBus = QDBusConnection::systemBus(),
                             x11::X11WindowServer::Options options = {});
    ~LiveEnvironment();
    LiveEnvironment(const LiveEnvironment &) = delete;
    LiveEnvironment &operator=(const LiveEnvironment &) = delete;

    // Everything but the data paths, which default to the data folder.
    AppEnvironment environment();

    x11::X11Platform platform;

private:
    std::unique_ptr<x11::ScreenSaverIdleSource> m_idle;
    std::unique_ptr<x11::CompositeWindowPictures> m_pictures;
    std::shared_ptr<x11::X11GestureSink> m_gestureSink;
    std::shared_ptr<x11::X11HelperWindowHost> m_helperWindowHost;
};

} // namespace vorlune::app
