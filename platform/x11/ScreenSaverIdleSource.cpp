#include "platform/x11/ScreenSaverIdleSource.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <cmath>

namespace vorlune::x11 {

std::unique_ptr<ScreenSaverIdleSource> ScreenSaverIdleSource::open(const QByteArray &displayName)
{
    Display *display = XOpenDisplay(displayName.isEmpty() ? nullptr : displayName.constData());
    if (!display)
        return nullptr;
    int eventBase = 0, errorBase = 0;
    if (!XScreenSaverQueryExtension(display, &eventBase, &errorBase)) {
        XCloseDisplay(display);
        return nullptr;
    }
    return std::unique_ptr<ScreenSaverIdleSource>(new ScreenSaverIdleSource(display));
}

ScreenSaverIdleSource::ScreenSaverIdleSource(Display *display) : m_display(display) {}

ScreenSaverIdleSource::~ScreenSaverIdleSource()
{
    XCloseDisplay(m_display);
}

double ScreenSaverIdleSource::secondsSinceInput()
{
    XScreenSaverInfo *info = XScreenSaverAllocInfo();
    if (!info)
        return std::nan("");
    double seconds = std::nan("");
    if (XScreenSaverQueryInfo(m_display, DefaultRootWindow(m_display), info))
        seconds = double(info->idle) / 1000.0;
    XFree(info);
    return seconds;
}

} // namespace vorlune::x11
