/*
 * Creates tiny windows that the window manager handles as clients, places them on desktops and
 * activates them to get to a desktop. An id from makeWindow() goes to the placement calls, which
 * run through the callbacks in m_placement, and then to activateWindow(), which reads the desktop
 * back from the window itself. Creating and adding block until the window manager's answer shows
 * up as a property change or a timeout passes. Every X request and event shares one connection, so
 * waiting and draining also discard queued events. Separately, shownClients() lists the visible
 * clients for activateApplication() and onScreenWindows().
 */
#include "platform/x11/X11HelperWindowHost.h"

#include "platform/x11/DesktopRequests.h"

#include "core/spaces/EwmhSupport.h"

#include <QByteArray>
#include <algorithm>
#include <QtGlobal>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <poll.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

namespace vorlune::x11 {

namespace dr = desktoprequests;

namespace {

// Nearly transparent: the window exists for the window manager, not for the eye.
constexpr double helperOpacity = 0.01;

Atom atom(Display *display, const char *name)
{
    return XInternAtom(display, name, False);
}

// Xlib takes format 32 data as an array of C long, even where a long has 64 bits, so the values
// are copied into longs first; an array of 32-bit integers would be read at the wrong stride.
// Lists of atoms go through here too, with XA_ATOM as the type.
void setCardinals(Display *display, Window window, const char *property, Atom type, const QList<unsigned long> &values)
{
    QList<long> data;
    for (unsigned long value : values)
        data.append(long(value));
    XChangeProperty(display, window, atom(display, property), type, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(data.constData()), int(data.size()));
}

} // namespace

// The callbacks hold a reference to `api`, which must therefore outlive the placement and the host
// it is moved into.
HelperPlacement HelperPlacement::over(EwmhSupport &api)
{
    HelperPlacement placement;
    placement.spacesForWindow = [&api](quint32 window) {
        return api.spacesForWindows({window}, EwmhSupport::allSpacesMask);
    };
    placement.addWindowToSpaces = [&api](quint32 window, const QList<quint64> &spaces) {
        api.addWindowsToSpaces({window}, spaces);
    };
    placement.removeWindowFromSpaces = [&api](quint32 window, const QList<quint64> &spaces) {
        api.removeWindowsFromSpaces({window}, spaces);
    };
    return placement;
}

// With a null `displayName` Xlib takes the display from DISPLAY. A failed connection leaves
// m_display null, which the methods that talk to X check for themselves.
X11HelperWindowHost::X11HelperWindowHost(HelperPlacement placement, const char *displayName)
    : m_placement(std::move(placement))
    , m_display(XOpenDisplay(displayName))
{
}

X11HelperWindowHost::~X11HelperWindowHost()
{
    if (m_display)
        XCloseDisplay(m_display);
}

// XNextEvent blocks on an empty queue, hence the test with XPending, which also sends out requests
// still in the buffer.
void X11HelperWindowHost::drainEvents()
{
    // Nothing here needs the events of the helper windows; keep the queue short.
    while (XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
    }
}

// Returns the window's X id, or 0 without a connection. The properties are set before XMapWindow
// because a window manager reads them when it takes the window on. If WM_STATE does not appear in
// time, the id is returned all the same.
qint64 X11HelperWindowHost::makeWindow(const QString &)
{
    if (!m_display)
        return 0;
    drainEvents();
    const Window root = DefaultRootWindow(m_display);
    const int screen = DefaultScreen(m_display);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(m_display, screen);
    // Without this mask no PropertyNotify would arrive for the window, and waitForProperty() would
    // sleep until its timeout instead of waking at the window manager's answer.
    attributes.event_mask = PropertyChangeMask;
    // Bottom right corner of the screen, as small as a window can be.
    const Window window = XCreateWindow(m_display, root, DisplayWidth(m_display, screen) - 2,
                                        DisplayHeight(m_display, screen) - 2, 1, 1, 0, CopyFromParent, InputOutput,
                                        CopyFromParent, CWBackPixel | CWEventMask, &attributes);
    const QByteArray title = QByteArrayLiteral("Vorlune helper");
    XStoreName(m_display, window, title.constData());
    XChangeProperty(m_display, window, atom(m_display, "_NET_WM_NAME"), atom(m_display, "UTF8_STRING"), 8,
                    PropModeReplace, reinterpret_cast<const unsigned char *>(title.constData()), int(title.size()));
    XClassHint classHint{const_cast<char *>("vorlune-helper"), const_cast<char *>("Vorlune")};
    XSetClassHint(m_display, window, &classHint);
    // Never given the keyboard: a desktop switch must not leave the user typing into
    // an invisible window, whoever later switches back to this desktop.
    XWMHints hints{};
    // The flags say which fields of the hints count; `input` set to False without InputHint would
    // be ignored.
    hints.flags = InputHint | StateHint;
    hints.input = False;
    hints.initial_state = NormalState;
    XSetWMHints(m_display, window, &hints);
    setCardinals(m_display, window, "_NET_WM_PID", XA_CARDINAL, {static_cast<unsigned long>(getpid())});
    setCardinals(m_display, window, "_NET_WM_WINDOW_TYPE", XA_ATOM, {atom(m_display, "_NET_WM_WINDOW_TYPE_NORMAL")});
    setCardinals(m_display, window, "_NET_WM_STATE", XA_ATOM,
                 {atom(m_display, "_NET_WM_STATE_SKIP_TASKBAR"), atom(m_display, "_NET_WM_STATE_SKIP_PAGER")});
    // Opacity is a 32-bit fraction of 0xFFFFFFFF: 0.01 × 4294967295 gives 42949672 once cut to a
    // whole number.
    setCardinals(m_display, window, "_NET_WM_WINDOW_OPACITY", XA_CARDINAL,
                 {static_cast<unsigned long>(helperOpacity * 0xFFFFFFFFu)});
    // Borderless: no title bar or frame from the window manager.
    setCardinals(m_display, window, "_MOTIF_WM_HINTS", atom(m_display, "_MOTIF_WM_HINTS"), {2, 0, 0, 0, 0});
    // Mapped on the desktop shown and with no user time, so that no window manager
    // takes its appearance as a reason to switch desktops or move the focus (KWin
    // follows a window mapped on another desktop unless its user time is 0).
    if (const auto current = dr::rootCardinal(m_display, "_NET_CURRENT_DESKTOP"))
        setCardinals(m_display, window, "_NET_WM_DESKTOP", XA_CARDINAL, {*current});
    setCardinals(m_display, window, "_NET_WM_USER_TIME", XA_CARDINAL, {0});
    // The pointer passes through: an empty input region.
    int shapeEvent = 0;
    int shapeError = 0;
    if (XShapeQueryExtension(m_display, &shapeEvent, &shapeError))
        XShapeCombineRectangles(m_display, window, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    XMapWindow(m_display, window);
    XSync(m_display, False);
    // WM_STATE is written by a window manager. Where the root names none, nobody would set it, and
    // the wait would cost the full manageTimeoutMs for nothing.
    if (hasProperty(root, "_NET_SUPPORTING_WM_CHECK"))
        waitForProperty(quint32(window), "WM_STATE", manageTimeoutMs, [&] { return hasProperty(window, "WM_STATE"); });
    return qint64(window);
}

// X ids have 32 bits and 0 is no window, so values outside that range are dropped before the cast
// could turn them into some other window's id. The flush is needed because XDestroyWindow merely
// fills the output buffer.
void X11HelperWindowHost::orderOutAndClose(qint64 window)
{
    if (!m_display || window <= 0 || window > qint64(0xFFFFFFFFu))
        return;
    XDestroyWindow(m_display, Window(window));
    XFlush(m_display);
}

QList<quint64> X11HelperWindowHost::spacesForWindow(quint32 windowId)
{
    return m_placement.spacesForWindow ? m_placement.spacesForWindow(windowId) : QList<quint64>{};
}

void X11HelperWindowHost::waitForPlacement(quint32 windowId, const std::function<bool()> &placed)
{
    // The window manager moves the window on its own time; the engine reads the
    // placement right afterwards, so wait for its answer (about a millisecond).
    waitForProperty(windowId, "_NET_WM_DESKTOP", placementTimeoutMs, placed);
}

// Tests `done` first, so a condition already met costs no wait. After that it tests again at each
// matching property change and whenever poll() returns, which includes one last look after the
// time has run out. The caller is not told whether the condition was met.
void X11HelperWindowHost::waitForProperty(quint32 windowId, const char *property, int timeoutMs,
                                          const std::function<bool()> &done)
{
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::milliseconds(timeoutMs);
    const Atom watched = atom(m_display, property);
    while (!done()) {
        bool changed = false;
        // The queue is emptied before poll(), since `done` may itself read from the connection and
        // move events into Xlib's queue, where the socket no longer signals them. Events that do
        // not match are thrown away.
        while (!changed && XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
            changed = event.type == PropertyNotify && event.xproperty.window == windowId
                && event.xproperty.atom == watched;
        }
        if (changed)
            continue;
        // Measured afresh in each round, so unrelated events cannot stretch the wait. With 100 ms
        // allowed and 30 ms gone, poll() gets at most 70; less than a whole millisecond counts as
        // 0 and ends the wait.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
        if (left <= 0)
            return;
        pollfd fd{ConnectionNumber(m_display), POLLIN, 0};
        poll(&fd, 1, int(left));
    }
}

// Asks for one unit of the value, enough to learn the type: an absent property still yields
// Success, but with type None. Xlib may allocate the buffer even for an empty value, so it is
// freed on either result.
bool X11HelperWindowHost::hasProperty(unsigned long window, const char *property)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    const bool present = XGetWindowProperty(m_display, window, atom(m_display, property), 0, 1, False,
                                            AnyPropertyType, &type, &format, &count, &after, &data)
                             == Success
                         && type != None;
    if (data)
        XFree(data);
    return present;
}

// The placement is requested even without a connection of this host's own; then there is merely
// nothing to wait on. An empty `spaces` meets the condition at once. With a timeout the method
// returns normally, so a caller that needs certainty must read spacesForWindow().
void X11HelperWindowHost::addWindowToSpaces(quint32 windowId, const QList<quint64> &spaces)
{
    if (!m_placement.addWindowToSpaces)
        return;
    m_placement.addWindowToSpaces(windowId, spaces);
    if (m_display) {
        waitForPlacement(windowId, [&] {
            const QList<quint64> now = spacesForWindow(windowId);
            return std::all_of(spaces.begin(), spaces.end(), [&](quint64 space) { return now.contains(space); });
        });
    }
}

void X11HelperWindowHost::removeWindowFromSpaces(quint32 windowId, const QList<quint64> &spaces)
{
    if (m_placement.removeWindowFromSpaces)
        m_placement.removeWindowFromSpaces(windowId, spaces);
}

void X11HelperWindowHost::activateWindow(qint64 window)
{
    if (!m_display || window <= 0 || window > qint64(0xFFFFFFFFu))
        return;
    drainEvents();
    // Read at each activation, so a window moved since its creation leads to the desktop it is on
    // now. With no desktop known, or with the window on all of them, the switch is left out and
    // the activation alone is sent.
    const auto desktop = dr::windowCardinal(m_display, Window(window), "_NET_WM_DESKTOP");
    if (desktop && *desktop != dr::allDesktops)
        dr::requestCurrentDesktop(m_display, *desktop);
    dr::requestActiveWindow(m_display, Window(window));
}

// Signal 0 delivers nothing and only checks that the process exists; EPERM means it does but
// belongs to another user. Zero and negative values are refused first because kill() takes them as
// process groups.
bool X11HelperWindowHost::isApplicationRunning(qint32 pid)
{
    return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM);
}

bool X11HelperWindowHost::isRegularApplication(qint32 pid)
{
    // A process with an ordinary window of its own is what the user switches between.
    if (!m_display || !isApplicationRunning(pid))
        return false;
    // Clients of every desktop count here, unlike in shownClients(), so a program whose windows
    // are all elsewhere is still found.
    const QList<dr::XWindow> clients = dr::clientsBottomToTop(m_display);
    return std::any_of(clients.begin(), clients.end(), [&](dr::XWindow window) {
        return dr::windowPid(m_display, window) == pid && dr::isOrdinaryWindow(m_display, window);
    });
}

QList<X11HelperWindowHost::ClientWindow> X11HelperWindowHost::shownClients()
{
    QList<ClientWindow> result;
    if (!m_display)
        return result;
    const auto current = dr::rootCardinal(m_display, "_NET_CURRENT_DESKTOP");
    const Atom hidden = atom(m_display, "_NET_WM_STATE_HIDDEN");
    const QList<dr::XWindow> clients = dr::clientsBottomToTop(m_display);
    // The list comes bottom to top, so walking it backwards gives the front window first, the
    // order activateApplication() relies on.
    for (auto it = clients.rbegin(); it != clients.rend(); ++it) {
        const Window window = *it;
        // With desktop 2 current, a window on 2 or on all desktops stays and one on 0 is skipped.
        // A window that states no desktop stays too. If the current desktop is unknown, any window
        // with a numbered desktop is skipped.
        const auto desktop = dr::windowCardinal(m_display, window, "_NET_WM_DESKTOP");
        if (desktop && *desktop != dr::allDesktops && desktop != current)
            continue;
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char *data = nullptr;
        bool minimised = false;
        if (XGetWindowProperty(m_display, window, atom(m_display, "_NET_WM_STATE"), 0, 64, False, XA_ATOM, &type,
                               &format, &count, &after, &data)
                == Success
            && data && format == 32) {
            // Format 32 data comes back as an array of long, whatever the size of a long, so it
            // must not be read as 32-bit integers.
            const auto *states = reinterpret_cast<const unsigned long *>(data);
            for (unsigned long i = 0; i < count; ++i)
                minimised = minimised || states[i] == hidden;
        }
        if (data)
            XFree(data);
        if (minimised)
            continue;
        ClientWindow client;
        client.window = window;
        client.pid = dr::windowPid(m_display, window).value_or(0);
        client.ordinary = dr::isOrdinaryWindow(m_display, window);
        Window root = None;
        Window child = None;
        int x = 0;
        int y = 0;
        unsigned int width = 0;
        unsigned int height = 0;
        unsigned int border = 0;
        unsigned int depth = 0;
        // XGetGeometry gives a position relative to the parent, which is the frame for a framed
        // window. Translating the window's own corner (0, 0) to the root replaces it with screen
        // coordinates. If either call fails, `bounds` stays empty but the client is still listed.
        if (XGetGeometry(m_display, window, &root, &x, &y, &width, &height, &border, &depth)
            && XTranslateCoordinates(m_display, window, root, 0, 0, &x, &y, &child))
            client.bounds = QRectF(x, y, width, height);
        result.append(client);
    }
    return result;
}

// Picks the frontmost ordinary window of the process on the current desktop and does nothing if
// there is none. Without a connection the list is empty, so m_display is not used.
void X11HelperWindowHost::activateApplication(qint32 pid)
{
    for (const ClientWindow &client : shownClients()) {
        if (client.pid == pid && client.ordinary) {
            dr::requestActiveWindow(m_display, client.window);
            return;
        }
    }
}

void X11HelperWindowHost::activateFileManager()
{
    // No program owns the desktop on Linux the way a file manager does elsewhere:
    // the window manager's own focus rules apply.
}

qint32 X11HelperWindowHost::ownPid()
{
    return qint32(getpid());
}

std::optional<QRectF> X11HelperWindowHost::screenFrame(const QString &)
{
    // Every monitor shows the same desktop, so any window on it qualifies.
    return std::nullopt;
}

double X11HelperWindowHost::firstScreenHeight()
{
    return m_display ? DisplayHeight(m_display, DefaultScreen(m_display)) : 0;
}

// No connection gives nullopt, which a caller can tell from an empty list, meaning no window is
// shown. The order is front to back, and windows that are not ordinary get 1 instead of 0 as their
// first value.
std::optional<QList<OnScreenWindow>> X11HelperWindowHost::onScreenWindows()
{
    if (!m_display)
        return std::nullopt;
    drainEvents();
    QList<OnScreenWindow> result;
    for (const ClientWindow &client : shownClients())
        result.append(OnScreenWindow{client.ordinary ? 0 : 1, client.pid, client.bounds});
    return result;
}

} // namespace vorlune::x11
