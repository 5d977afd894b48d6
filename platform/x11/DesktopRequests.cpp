/*
 * Reads window manager state from X properties and asks for changes with client messages sent to
 * the root window. The property readers share one fetch that returns an empty list on failure,
 * absence or an unexpected type, which its callers turn into nullopt or a default. A request only
 * asks, so a caller that needs the switch to have happened sends it and then waits for the root
 * property to change. That wait takes events off the connection's queue and drops them, so nothing
 * else may depend on events arriving there.
 */
#include "platform/x11/DesktopRequests.h"

#include <chrono>
#include <poll.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace vorlune::x11::desktoprequests {

namespace {

Atom atom(Display *display, const char *name)
{
    return XInternAtom(display, name, False);
}

// 32-bit items arrive as longs, sign-extended on 64-bit machines.
QList<unsigned long> cardinals(Display *display, XWindow window, const char *property, Atom type)
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    QList<unsigned long> result;
    // The length counts 32-bit units, so at most 65536 items are read. Success alone proves
    // little: a missing property also reports it, with type None and format 0, hence the further
    // checks.
    if (XGetWindowProperty(display, window, atom(display, property), 0, 1 << 16, False, type, &actualType, &format,
                           &count, &after, &data)
            == Success
        && data && format == 32 && actualType == type) {
        const auto *items = reinterpret_cast<const unsigned long *>(data);
        // On a 64-bit machine 0xFFFFFFFF arrives as 0xFFFFFFFFFFFFFFFF; masked, it equals
        // allDesktops again.
        for (unsigned long i = 0; i < count; ++i)
            result.append(items[i] & 0xFFFFFFFFul);
    }
    // Xlib may have allocated data even where the type or format was refused, so it is freed
    // outside the check.
    if (data)
        XFree(data);
    return result;
}

} // namespace

std::optional<unsigned long> rootCardinal(Display *display, const char *property)
{
    return windowCardinal(display, DefaultRootWindow(display), property);
}

std::optional<unsigned long> windowCardinal(Display *display, XWindow window, const char *property)
{
    const auto values = cardinals(display, window, property, XA_CARDINAL);
    if (values.isEmpty())
        return std::nullopt;
    return values.front();
}

std::optional<XWindow> activeWindow(Display *display)
{
    const auto values = cardinals(display, DefaultRootWindow(display), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    // A window manager may publish None when no window is active; that reads the same as no
    // property.
    if (values.isEmpty() || values.front() == None)
        return std::nullopt;
    return XWindow(values.front());
}

QList<XWindow> clientsBottomToTop(Display *display)
{
    QList<XWindow> windows;
    for (unsigned long value : cardinals(display, DefaultRootWindow(display), "_NET_CLIENT_LIST_STACKING", XA_WINDOW))
        windows.append(XWindow(value));
    return windows;
}

std::optional<int> windowPid(Display *display, XWindow window)
{
    const auto pid = windowCardinal(display, window, "_NET_WM_PID");
    // 0 names no client process, and a value above 0x7FFFFFFF would turn negative as an int.
    if (!pid || *pid == 0 || *pid > 0x7FFFFFFFul)
        return std::nullopt;
    return int(*pid);
}

bool isOrdinaryWindow(Display *display, XWindow window)
{
    const auto types = cardinals(display, window, "_NET_WM_WINDOW_TYPE", XA_ATOM);
    if (types.isEmpty())
        return true;
    // The list is in order of preference and only its first entry decides: utility followed by
    // normal is not ordinary.
    const unsigned long first = types.front();
    return first == atom(display, "_NET_WM_WINDOW_TYPE_NORMAL") || first == atom(display, "_NET_WM_WINDOW_TYPE_DIALOG");
}

void sendRootMessage(Display *display, XWindow window, const char *type, long d0, long d1, long d2, long d3, long d4)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.serial = 0;
    event.xclient.send_event = True;
    event.xclient.display = display;
    event.xclient.window = window;
    event.xclient.message_type = atom(display, type);
    event.xclient.format = 32;
    event.xclient.data.l[0] = d0;
    event.xclient.data.l[1] = d1;
    event.xclient.data.l[2] = d2;
    event.xclient.data.l[3] = d3;
    event.xclient.data.l[4] = d4;
    // The window field names the subject, while the event goes to the root, where the window
    // manager listens with these masks. It may stay in Xlib's output buffer, so a direct caller
    // has to flush, as the two request functions below do.
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

void requestCurrentDesktop(Display *display, unsigned long desktop)
{
    sendRootMessage(display, DefaultRootWindow(display), "_NET_CURRENT_DESKTOP", long(desktop), CurrentTime);
    XFlush(display);
}

void requestActiveWindow(Display *display, XWindow window)
{
    sendRootMessage(display, window, "_NET_ACTIVE_WINDOW", pagerSource, CurrentTime, 0);
    XFlush(display);
}

bool waitForCurrentDesktop(Display *display, unsigned long desktop, int timeoutMs)
{
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::milliseconds(timeoutMs);
    const Atom current = atom(display, "_NET_CURRENT_DESKTOP");
    for (;;) {
        // Read before any waiting, so a switch that is already complete returns at once. A missing
        // property compares unequal to every desktop.
        if (rootCardinal(display, "_NET_CURRENT_DESKTOP") == desktop)
            return true;
        // Wait for the next change of the property, or the deadline.
        bool changed = false;
        while (!changed) {
            // Events Xlib has already read into its queue would not wake poll() on the socket, so
            // the queue is emptied first. A matching notice only leads back to the read above,
            // since the property may have changed to another desktop.
            while (!changed && XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                changed = event.type == PropertyNotify && event.xproperty.atom == current;
            }
            if (changed)
                break;
            // Fractions are cut off, so 0.6 ms left counts as 0. The last read catches a switch
            // whose notice has not been seen; a timeout of 0 still gets both reads.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
            if (left <= 0)
                return rootCardinal(display, "_NET_CURRENT_DESKTOP") == desktop;
            pollfd fd{ConnectionNumber(display), POLLIN, 0};
            // The result is not needed: after data, a timeout or a signal, the loop checks the
            // queue and the deadline again.
            poll(&fd, 1, int(left));
        }
    }
}

} // namespace vorlune::x11::desktoprequests
