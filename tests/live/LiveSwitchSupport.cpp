/*
 * Gives live switch tests real windows to switch between and a way to wait for a switch. The
 * constructor starts one client process per desktop and polls the window manager's client list
 * until each process has a window on its own desktop; the destructor ends the processes. The
 * waiting function turns a completion callback into a returned result by running the event loop
 * itself.
 */
#include "LiveSwitchSupport.h"

#include "platform/x11/DesktopRequests.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <X11/Xlib.h>

namespace vorlune::test {

namespace dr = x11::desktoprequests;

DesktopWindows::DesktopWindows(int count)
{
    // Without a display nothing is started, both lists stay empty and ready() is false.
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return;
    for (int i = 0; i < count; ++i) {
        auto *process = new QProcess;
        // Debian's interpreter, started at once (not through a wrapper in PATH).
        process->start(QStringLiteral("/usr/bin/python3"),
                       {QStringLiteral(VORLUNE_FIXTURES_DIR "/../live/desktop-window.py"), QString::number(i),
                        QStringLiteral("switch-client-%1").arg(i)});
        m_processes.append(process);
    }
    // Each client is known by its process id once the window manager manages it:
    // on a busy machine, starting the interpreters alone can take seconds.
    QElapsedTimer timer;
    timer.start();
    QList<std::optional<unsigned long>> found(count);
    while (timer.elapsed() < 60'000) {
        for (const dr::XWindow window : dr::clientsBottomToTop(display)) {
            const auto pid = dr::windowPid(display, window);
            const auto desktop = dr::windowCardinal(display, window, "_NET_WM_DESKTOP");
            for (int i = 0; i < count; ++i) {
                // Both the process and the desktop must match: client 1 is not found while its
                // window is still on desktop 0.
                if (pid && qint64(*pid) == m_processes[i]->processId() && desktop == (unsigned long)i)
                    found[i] = window;
            }
        }
        if (std::all_of(found.begin(), found.end(), [](const auto &w) { return w.has_value(); }))
            break;
        QThread::msleep(10);
    }
    XCloseDisplay(display);
    // All or nothing: if one client is missing after the minute, m_windows stays empty, and that
    // keeps ready() false.
    if (std::all_of(found.begin(), found.end(), [](const auto &w) { return w.has_value(); }))
        m_windows = found;
}

DesktopWindows::~DesktopWindows()
{
    for (QProcess *process : m_processes) {
        process->kill();
        process->waitForFinished(2000);
        delete process;
    }
}

std::optional<SwitchOutcome> awaitLive(const std::function<void(SwitchCompletion)> &start, int timeoutMs)
{
    std::optional<SwitchOutcome> outcome;
    // A completion that arrives inside start itself is caught too; the loop is then skipped.
    start([&](SwitchOutcome result) { outcome = std::move(result); });
    QElapsedTimer timer;
    timer.start();
    while (!outcome && timer.elapsed() < timeoutMs)
        {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    return outcome;
}

} // namespace vorlune::test
