/*
 * Times provider.snapshot() against the live X server while the window manager holds N desktops
 * and 20 extra windows exist. The windows are created on a connection opened here, and the server,
 * EWMH layer, display source and provider are then stacked on one another. One untimed snapshot
 * must succeed before the loop starts. Afterwards the mean snapshot time is set against the median
 * time of a wmctrl process.
 */
#include "core/spaces/LiveSpaceProvider.h"
#include "platform/x11/RandrDisplaySource.h"
#include "platform/x11/X11WindowServer.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
// X11 last: its macros clash with names in the headers above.
#include <X11/Xlib.h>

namespace {

using namespace vorlune;

bool runQuietly(const QStringList &command)
{
    QProcess process;
    process.start(command.front(), command.mid(1));
    // A start that fails, a run over ten seconds, a crash and a nonzero exit code all come back as
    // false.
    return process.waitForFinished(10'000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Median wall time of one `wmctrl -d`, the desktop list as a separate tool reads it.
double wmctrlDesktopListMicroseconds()
{
    QList<double> times;
    for (int i = 0; i < 21; ++i) {
        QElapsedTimer timer;
        timer.start();
        runQuietly({"wmctrl", "-d"});
        times.append(double(timer.nsecsElapsed()) / 1000.0);
    }
    std::sort(times.begin(), times.end());
    // With 21 sorted samples this is index 10, so ten lie on each side and a few slow process
    // starts hardly move it.
    return times[times.size() / 2];
}

// One live snapshot with N desktops and 20 windows on the test desktop.
void BM_LiveSnapshot(benchmark::State &state)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("no DISPLAY: run on the test desktop");
        return;
    }
    Display *display = XOpenDisplay(nullptr);
    const auto desktops = QString::number(state.range(0));
    if (!display || !runQuietly({"wmctrl", "-n", desktops})) {
        state.SkipWithError("cannot reach the window manager");
        return;
    }
    QList<Window> windows;
    for (int i = 0; i < 20; ++i) {
        const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 10 * i, 10 * i, 300, 200, 0, 0,
                                                  0x336699);
        XMapWindow(display, window);
        windows.append(window);
    }
    // Xlib buffers requests, so without this wait the windows might not exist on the server yet
    // when the snapshot, which is not given this connection, looks for them.
    XSync(display, False);

    QTemporaryDir folder;
    x11::X11WindowServer server(x11::X11WindowServer::Options{{}, folder.filePath("ids.json")});
    EwmhSupport api(server);
    x11::RandrDisplaySource source;
    DisplayHelpers helpers(source);
    LiveSpaceProvider provider(api, helpers);
    if (!provider.snapshot()) {
        state.SkipWithError("the live snapshot failed");
    } else {
        QElapsedTimer timer;
        timer.start();
        qint64 snapshots = 0;
        for (auto _ : state) {
            benchmark::DoNotOptimize(provider.snapshot());
            ++snapshots;
        }
        // Taken with a separate timer because the ratio is needed inside the function; max keeps
        // the divisor above zero. If a snapshot takes 100 us and wmctrl 2000 us, the ratio is 20.
        const double snapshotMicroseconds = double(timer.nsecsElapsed()) / 1000.0 / double(std::max<qint64>(1, snapshots));
        const double wmctrl = wmctrlDesktopListMicroseconds();
        state.counters["wmctrl_d_us"] = wmctrl;
        state.counters["wmctrl_d_ratio"] = wmctrl / snapshotMicroseconds;
    }
    for (const Window window : windows)
        XDestroyWindow(display, window);
    XCloseDisplay(display);
    runQuietly({"wmctrl", "-n", "4"});
}
BENCHMARK(BM_LiveSnapshot)->Arg(4)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

} // namespace
