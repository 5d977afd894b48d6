/*
 * Creates a plain X window with the properties a window manager reads, waits until it is managed,
 * and measures where it stands. The constructor writes the properties and hints before it maps the
 * window, because a window manager reads them when it takes the window on. The Display is borrowed
 * and has to stay open until the object is destroyed. Methods that change something end with
 * XSync, so the server has handled the requests when they return.
 */
#include "support/TestWindow.h"

#include "support/LiveDesktop.h"

#include <algorithm>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vorlune::test {

TestWindow::TestWindow(Display *display, Options options) : m_display(display)
{
    const Window root = DefaultRootWindow(display);
    m_window = XCreateSimpleWindow(display, root, options.geometry.x(), options.geometry.y(),
                                   unsigned(options.geometry.width()), unsigned(options.geometry.height()), 0, 0,
                                   options.colour);
    // The value holds two strings with a zero byte between them, so its length comes from size():
    // the default is 12 + 1 + 11 = 24 bytes. A length found by strlen would stop after the first
    // name.
    XChangeProperty(display, m_window, XA_WM_CLASS, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(options.wmClass.constData()), int(options.wmClass.size()));
    XStoreName(display, m_window, options.title.constData());
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    XChangeProperty(display, m_window, XInternAtom(display, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(options.title.constData()), int(options.title.size()));
    // Xlib takes format 32 data as an array of long, even where long has 64 bits, so a quint32
    // passed directly would be read past its end.
    const long pid = long(options.pid.value_or(quint32(QCoreApplication::applicationPid())));
    XChangeProperty(display, m_window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(&pid), 1);
    if (options.desktop) {
        const long desktop = long(*options.desktop);
        XChangeProperty(display, m_window, XInternAtom(display, "_NET_WM_DESKTOP", False), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char *>(&desktop), 1);
    }
    if (!options.titleShownElsewhere) {
        // Motif hints: decorations given (flag 2), none of them.
        const long motif[5] = {2, 0, 0, 0, 0};
        const Atom motifAtom = XInternAtom(display, "_MOTIF_WM_HINTS", False);
        XChangeProperty(display, m_window, motifAtom, motifAtom, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(motif), 5);
        // A client may write this property itself only before mapping; afterwards it has to ask
        // the window manager with a message to the root window.
        const long states[2] = {long(XInternAtom(display, "_NET_WM_STATE_SKIP_TASKBAR", False)),
                                long(XInternAtom(display, "_NET_WM_STATE_SKIP_PAGER", False))};
        XChangeProperty(display, m_window, XInternAtom(display, "_NET_WM_STATE", False), XA_ATOM, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char *>(states), 2);
    }
    // Keep the requested position: the window manager otherwise places it itself.
    XSizeHints hints{};
    // The US flags say that the user chose the position and size, which window managers respect
    // more than a program's own wish (PPosition).
    hints.flags = USPosition | USSize;
    hints.x = options.geometry.x();
    hints.y = options.geometry.y();
    hints.width = options.geometry.width();
    hints.height = options.geometry.height();
    XSetWMNormalHints(display, m_window, &hints);
    XMapWindow(display, m_window);
    XSync(display, False);
}

TestWindow::~TestWindow()
{
    XDestroyWindow(m_display, m_window);
    XSync(m_display, False);
}

QString TestWindow::hexId() const
{
    // Padded to eight digits: id 0x1a00003 becomes "0x01a00003".
    return QStringLiteral("0x%1").arg(quint32(m_window), 8, 16, QLatin1Char('0'));
}

bool TestWindow::waitUntilManaged() const
{
    const Atom desktopAtom = XInternAtom(m_display, "_NET_WM_DESKTOP", False);
    const Atom wmState = XInternAtom(m_display, "WM_STATE", False);
    const Atom clientList = XInternAtom(m_display, "_NET_CLIENT_LIST_STACKING", False);
    // Some window managers set WM_STATE before they list the window (KWin by 9 to
    // 22 ms) and take seconds to manage a window on a busy machine.
    const auto listed = [&] {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        bool found = false;
        // The length counts 32-bit units, so up to 65536 windows are read. The ids arrive as
        // unsigned long, which is why the data is searched as such and any other format counts as
        // not listed.
        if (XGetWindowProperty(m_display, DefaultRootWindow(m_display), clientList, 0, 64 * 1024, False, XA_WINDOW,
                               &type, &format, &count, &after, &data)
                == Success
            && format == 32) {
            const auto *windows = reinterpret_cast<const unsigned long *>(data);
            found = std::find(windows, windows + count, m_window) != windows + count;
        }
        // Xlib allocates the buffer even for an empty property, so it is freed whether or not the
        // window was found.
        if (data)
            XFree(data);
        return found;
    };
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 10'000) {
        const bool managed = propertyType(m_display, m_window, wmState) != None;
        // With options.desktop given, the constructor has already set this property, so WM_STATE
        // and the client list decide the wait.
        const bool hasDesktop = propertyType(m_display, m_window, desktopAtom) == XA_CARDINAL;
        if (managed && hasDesktop && listed())
            return true;
        QThread::msleep(10);
    }
    return false;
}

void TestWindow::setRawProperty(const char *name, const char *type, int format, const QByteArray &data)
{
    const int unit = format / 8;
    // The last argument counts items, not bytes. Format 32 items occupy a whole long in memory, so
    // with 64-bit longs 16 bytes make 2 items; in format 16, 8 bytes make 4. A trailing part of an
    // item is dropped. The format has to be 8, 16 or 32.
    XChangeProperty(m_display, m_window, XInternAtom(m_display, name, False), XInternAtom(m_display, type, False),
                    format, PropModeReplace, reinterpret_cast<const unsigned char *>(data.constData()),
                    int(data.size() / (format == 32 ? long(sizeof(long)) : unit)));
    XSync(m_display, False);
}

QRect rootFrame(Display *display, unsigned long window)
{
    XWindowAttributes attributes{};
    // Zero means the window is gone. The caller needs an X error handler that returns, as Xlib's
    // default one exits the process.
    if (!XGetWindowAttributes(display, window, &attributes))
        return {};
    int x = 0, y = 0;
    Window child = 0;
    // The position in the attributes is relative to the parent, which is the frame once a window
    // manager has reparented the window, so the window's own origin is translated to the root
    // instead.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return QRect(x, y, attributes.width, attributes.height);
}

} // namespace vorlune::test
