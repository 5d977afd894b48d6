/*
 * Drops Xlib errors on registered displays through one process-wide handler, which looks the
 * failing display up in a set guarded by a mutex.
 */
#include "platform/x11/XlibErrors.h"

#include <QSet>
#include <X11/Xlib.h>
#include <mutex>

namespace vorlune::x11 {

namespace {

std::mutex &registryLock()
{
    static std::mutex lock;
    return lock;
}

QSet<Display *> &ownDisplays()
{
    static QSet<Display *> displays;
    return displays;
}

XErrorHandler previousHandler = nullptr;

int handleError(Display *display, XErrorEvent *error)
{
    {
        std::lock_guard guard(registryLock());
        if (ownDisplays().contains(display))
            return 0;
    }
    // Called after the lock is released, so the earlier handler may itself use the functions below
    // without a deadlock.
    return previousHandler ? previousHandler(display, error) : 0;
}

} // namespace

void ignoreErrorsOn(Display *display)
{
    static std::once_flag installed;
    // Installing twice would store handleError as its own predecessor, and it would then call
    // itself without end.
    std::call_once(installed, [] { previousHandler = XSetErrorHandler(&handleError); });
    std::lock_guard guard(registryLock());
    ownDisplays().insert(display);
}

void stopIgnoringErrorsOn(Display *display)
{
    std::lock_guard guard(registryLock());
    ownDisplays().remove(display);
}

} // namespace vorlune::x11
