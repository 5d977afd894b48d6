/*
 * Opens the X11 sources the application runs on and hands them out as one AppEnvironment. The
 * constructor builds them for one display, and environment() then fills the struct with pointers
 * and callbacks into them.
 */
#include "Vorlune/shell/LiveEnvironment.h"

#include "platform/x11/CompositeWindowPictures.h"
#include "platform/x11/ScreenSaverIdleSource.h"
#include "platform/x11/X11GestureSink.h"
#include "platform/x11/X11HelperWindowHost.h"

#include <cmath>

namespace vorlune::app {

// The helper host reads platform.api, so platform has to be initialized before it. An empty
// display name reaches the gesture sink and the helper host as null.
LiveEnvironment::LiveEnvironment(QDBusConnection systemBus, x11::X11WindowServer::Options options)
    : platform(systemBus, options)
    , m_idle(x11::ScreenSaverIdleSource::open(options.displayName))
    , m_pictures(std::make_unique<x11::CompositeWindowPictures>(options.displayName))
    , m_gestureSink(std::make_shared<x11::X11GestureSink>(
          options.displayName.isEmpty() ? nullptr : options.displayName.constData()))
    , m_helperWindowHost(std::make_shared<x11::X11HelperWindowHost>(
          x11::HelperPlacement::over(platform.api),
          options.displayName.isEmpty() ? nullptr : options.displayName.constData()))
{
}

LiveEnvironment::~LiveEnvironment() = default;

AppEnvironment LiveEnvironment::environment()
{
    // The gesture sink and the helper host are shared, but the other pointers and the callbacks
    // borrow from this object, which must outlive their use.
    AppEnvironment env;
    env.windowServer = platform.windowServer.get();
    env.displays = &platform.displaySource;
    env.session = &platform.sessionProbe;
    env.systemEvents = &platform.systemEvents;
    env.gestureSink = m_gestureSink;
    env.helperWindowHost = m_helperWindowHost;
    // Without the screen-saver extension nobody is ever idle, rather than always.
    env.secondsSinceInput = [idle = m_idle.get()] {
        const double seconds = idle ? idle->secondsSinceInput() : 0.0;
        // A NaN or infinite reading also becomes 0.0, so callers can compare the result safely
        // with a threshold.
        return std::isfinite(seconds) ? seconds : 0.0;
    };
    env.watchIdleThreshold = [idle = m_idle.get()](std::optional<double> threshold,
                                                    std::function<void(bool)> crossed) {
        // Without an idle source this returns false and `crossed` is never called.
        return idle && idle->watchThreshold(threshold, std::move(crossed));
    };
    env.windowPictures = m_pictures.get();
    env.accessibilityGranted = [probe = &platform.capabilities] { return probe->hasInputControl(); };
    return env;
}

} // namespace vorlune::app
