/*
 * Freezes an X server through a connection of its own and tells from /proc whether another
 * process's main thread is blocked. The grab lasts from constructor to destructor. Requests made
 * on this same connection still go through meanwhile.
 */
#include "support/ServerGrab.h"

#include <QFile>
#include <QList>

#include <X11/Xlib.h>

namespace vorlune::test {

ServerGrab::ServerGrab(const QByteArray &display)
    : m_display(XOpenDisplay(display.isEmpty() ? nullptr : display.constData()))
{
    if (!m_display)
        return;
    XGrabServer(m_display);
    XSync(m_display, False);
}

ServerGrab::~ServerGrab()
{
    if (!m_display)
        return;
    XUngrabServer(m_display);
    XCloseDisplay(m_display);
}

// Call only while holds() is true, since the connection is used here without a test.
void ServerGrab::renameDesktops(const QByteArray &names) const
{
    XChangeProperty(m_display, DefaultRootWindow(m_display), XInternAtom(m_display, "_NET_DESKTOP_NAMES", False),
                    XInternAtom(m_display, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(names.constData()), int(names.size()));
    XSync(m_display, False);
}

bool mainThreadWaits(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/task/%1/syscall").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> call = file.readAll().trimmed().split(' ');
    if (call.size() < 3)
        return false;
    // These are x86-64 call numbers; call[2] is the second argument, the descriptor count: "7
    // 0x7ffc10 0x1 ..." gives true, a count of 0x5 false.
    const QByteArray number = call[0];
    // futex; poll and ppoll on a single descriptor.
    return number == "202" || ((number == "7" || number == "271") && call[2].toULongLong(nullptr, 16) == 1);
}

} // namespace vorlune::test
