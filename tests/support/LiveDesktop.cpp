/*
 * Checks and steers the test desktop's window manager over an X connection of the test's own.
 * State is read from window properties, changes are made by running wmctrl or a restart command,
 * and each change is then confirmed by polling until a deadline. Both restart methods first delete
 * what the old manager had published, so that its return tells of the new one. Without a
 * connection the checks answer with a failure or no value.
 */
#include "support/LiveDesktop.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>

namespace vorlune::test {

// A null name makes Xlib use DISPLAY. When no server answers, m_display stays null, which isOpen()
// reports.
LiveDesktop::LiveDesktop() : m_display(XOpenDisplay(nullptr)) {}

LiveDesktop::~LiveDesktop()
{
    if (m_display)
        XCloseDisplay(m_display);
}

std::optional<quint32> LiveDesktop::rootCardinal(const char *property) const
{
    if (!m_display)
        return std::nullopt;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    const Atom atom = XInternAtom(m_display, property, False);
    const int status = XGetWindowProperty(m_display, DefaultRootWindow(m_display), atom, 0, 1, False, XA_CARDINAL,
                                          &type, &format, &count, &after, &data);
    std::optional<quint32> value;
    // Xlib hands out each 32-bit item as a long, which has 64 bits on 64-bit Linux, so the data is
    // read as one and cut back to 32 bits. A missing property has type None and gives no value.
    if (status == Success && type == XA_CARDINAL && format == 32 && count == 1)
        value = quint32(*reinterpret_cast<unsigned long *>(data) & 0xFFFFFFFFul);
    if (data)
        XFree(data);
    return value;
}

bool LiveDesktop::waitForCardinal(const char *property, quint32 value) const
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 15'000) {
        // An absent property compares unequal to any value, so it is waited for too.
        if (rootCardinal(property) == value)
            return true;
        QThread::msleep(5);
    }
    return false;
}

testing::AssertionResult LiveDesktop::restartWindowManager() const
{
    if (!m_display)
        return testing::AssertionFailure() << "no connection to the test desktop";
    const Atom supported = XInternAtom(m_display, "_NET_SUPPORTED", False);
    XDeleteProperty(m_display, DefaultRootWindow(m_display), supported);
    // The deletion has to reach the server before the restart; left in Xlib's buffer, it could
    // remove what the new manager has written.
    XSync(m_display, False);
    // The qualifier picks the free function, as the plain name would find this method.
    if (test::restartWindowManager() != 0)
        return testing::AssertionFailure() << "the window manager did not restart";
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 30'000) {
        if (propertyType(m_display, DefaultRootWindow(m_display), supported) != None)
            return testing::AssertionSuccess();
        QThread::msleep(5);
    }
    return testing::AssertionFailure() << "the window manager did not come back";
}

namespace {

// The window that `window`'s _NET_SUPPORTING_WM_CHECK names.
std::optional<Window> checkWindow(Display *display, Window window)
{
    const QList<long> items = propertyItems(display, window, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    if (items.size() != 1)
        return std::nullopt;
    return Window(items.front() & 0xFFFFFFFFl);
}

// The window that holds `window` right under the root; none while it is a child of the root itself.
std::optional<Window> frameOf(Display *display, Window window)
{
    // Climbs until the parent is the root and gives the last window passed. For window 0x1400003
    // in frame 0x600010, the first round notes 0x600010 and the second finds the root above it.
    // After eight levels it gives up with no answer.
    std::optional<Window> frame;
    for (int depth = 0; depth < 8; ++depth) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count))
            return std::nullopt;
        if (children)
            XFree(children);
        if (parent == root || parent == 0)
            return frame;
        frame = parent;
        window = parent;
    }
    return std::nullopt;
}

} // namespace

testing::AssertionResult LiveDesktop::restartWindowManagerAndWait(const QList<unsigned long> &windows) const
{
    if (!m_display)
        return testing::AssertionFailure() << "no connection to the test desktop";
    const Window root = DefaultRootWindow(m_display);
    const Atom check = XInternAtom(m_display, "_NET_SUPPORTING_WM_CHECK", False);
    const Atom selection = XInternAtom(m_display, "WM_S0", False);
    // fluxbox holds no manager selection.
    const bool selectionHeld = XGetSelectionOwner(m_display, selection) != None;
    // Taken away first, so that what is read afterwards is the new one's.
    XDeleteProperty(m_display, root, XInternAtom(m_display, "_NET_SUPPORTED", False));
    XDeleteProperty(m_display, root, check);
    XSync(m_display, False);
    if (test::restartWindowManager() != 0)
        return testing::AssertionFailure() << "the window manager did not restart";
    // The part of a window's id that tells which client made it.
    const XID client = ~XID(xcb_get_setup(XGetXCBConnection(m_display))->resource_id_mask) & 0xFFFFFFFFul;
    // What the latest round still lacked, for the failure message; empty means all is in place.
    std::string waitingFor;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 60'000) {
        QThread::msleep(100);
        const auto named = checkWindow(m_display, root);
        // A window counts as the manager's only when its own property names it too; a property
        // missing on either means another round.
        if (!named || checkWindow(m_display, *named) != named) {
            waitingFor = "its check window";
            continue;
        }
        // Asked only when the previous manager held the selection, as the wait would otherwise run
        // out for one that never takes it.
        if (selectionHeld && XGetSelectionOwner(m_display, selection) == None) {
            waitingFor = "the manager selection to be held";
            continue;
        }
        waitingFor.clear();
        // Ids made by one client share their high bits. With a resource mask of 0x1FFFFF, frame
        // 0x600010 and check window 0x600003 both come down to 0x600000 and match, while frame
        // 0xA00010 gives 0xA00000 and is waited on. An empty list passes at once.
        for (const unsigned long window : windows) {
            const auto frame = frameOf(m_display, window);
            if (!frame || (*frame & client) != (*named & client)) {
                waitingFor = "window " + std::to_string(window) + " to be framed";
                break;
            }
        }
        if (waitingFor.empty())
            return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "the window manager did not come back: waited 60 s for " << waitingFor;
}

unsigned long propertyType(Display *display, unsigned long window, unsigned long property)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    // A missing property is still Success, with type None.
    if (XGetWindowProperty(display, window, property, 0, 1, False, AnyPropertyType, &type, &format, &count, &after,
                           &data)
        != Success)
        type = None;
    if (data)
        XFree(data);
    return type;
}

QList<long> propertyItems(Display *display, unsigned long window, const char *property, unsigned long type)
{
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    QList<long> items;
    // When the property has another type, Xlib reports success with no items; when it is missing,
    // the format is 0. Both leave the list empty.
    if (XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, 64, False, type, &actual,
                           &format, &count, &after, &data)
            == Success
        && format == 32)
        items = QList<long>(reinterpret_cast<long *>(data), reinterpret_cast<long *>(data) + count);
    if (data)
        XFree(data);
    return items;
}

int run(const QStringList &command)
{
    QProcess process;
    process.start(command.front(), command.mid(1));
    // A tool that did not start, crashed or took over ten seconds gives -1; the QProcess
    // destructor kills one still running.
    if (!process.waitForFinished(10'000) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

QString windowManagerName()
{
    const QString name = qEnvironmentVariable("VORLUNE_TEST_WM");
    return name.isEmpty() ? QStringLiteral("openbox") : name;
}

int restartWindowManager()
{
    const QString command = qEnvironmentVariable("VORLUNE_TEST_WM_RESTART");
    // The variable is taken whole as the program to run, so it cannot carry arguments.
    return command.isEmpty() ? run({"openbox", "--restart"}) : run({command});
}

// The number of desktops is confirmed before one is shown, since a desktop must exist to be shown.
// An exit code of 0 from wmctrl does not prove that the window manager has acted, so the root
// property is waited for after each call. Desktops count from 0: with count 4, current runs from 0
// to 3.
testing::AssertionResult showDesktops(const LiveDesktop &desktop, int count, int current)
{
    if (!desktop.isOpen())
        return testing::AssertionFailure() << "no connection to the test desktop";
    if (run({"wmctrl", "-n", QString::number(count)}) != 0)
        return testing::AssertionFailure() << "wmctrl could not set the number of desktops";
    if (!desktop.waitForCardinal("_NET_NUMBER_OF_DESKTOPS", quint32(count)))
        return testing::AssertionFailure() << "the window manager did not make " << count << " desktops";
    if (run({"wmctrl", "-s", QString::number(current)}) != 0)
        return testing::AssertionFailure() << "wmctrl could not show a desktop";
    if (!desktop.waitForCardinal("_NET_CURRENT_DESKTOP", quint32(current)))
        return testing::AssertionFailure() << "the window manager did not show desktop " << current;
    return testing::AssertionSuccess();
}

} // namespace vorlune::test
