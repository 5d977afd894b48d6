// Live switch timings on the test desktop: from the switch call until the window
// manager shows the target, and until the switch returns verified, each engine
// alternated with a bare request to the window manager; and a whole `wmctrl -s`
// process and the bare request on their own.
#include "core/spaces/DisplayHelpers.h"
#include "core/spaces/LiveSpaceProvider.h"
#include "core/spaces/EwmhSupport.h"
#include "core/switching/SwipeEngine.h"
#include "core/switching/HelperWindowEngine.h"
#include "platform/x11/DesktopRequests.h"
#include "platform/x11/X11GestureSink.h"
#include "platform/x11/RandrDisplaySource.h"
#include "platform/x11/X11HelperWindowHost.h"
#include "platform/x11/X11WindowServer.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <thread>

#include <X11/Xlib.h>
#include <poll.h>

namespace {

using namespace vorlune;
namespace dr = vorlune::x11::desktoprequests;
using Clock = std::chrono::steady_clock;

constexpr int benchDesktops = 6;
constexpr int switches = 100;

// The live desktop layer as the application builds it, with a mirror file of its own.
struct LiveLayer {
    QTemporaryDir folder;
    x11::X11WindowServer server{x11::X11WindowServer::Options{{}, folder.filePath("ids.json")}};
    EwmhSupport api{server};
    x11::RandrDisplaySource displaySource;
    DisplayHelpers displays{displaySource};
    LiveSpaceProvider provider{api, displays};
    std::shared_ptr<SpaceProvider> shared{&provider, [](SpaceProvider *) {}};
};

// Notes when the window manager starts showing a desktop, seen from a connection of its own.
class ShownWatcher {
public:
    explicit ShownWatcher(unsigned long desktop) : m_display(XOpenDisplay(nullptr))
    {
        XSelectInput(m_display, DefaultRootWindow(m_display), PropertyChangeMask);
        XSync(m_display, False);
        m_thread = std::thread([this, desktop] {
            dr::waitForCurrentDesktop(m_display, desktop, 5000);
            m_shownAt = Clock::now();
        });
    }
    ~ShownWatcher()
    {
        if (m_thread.joinable())
            m_thread.join();
        XCloseDisplay(m_display);
    }
    Clock::time_point shownAt()
    {
        m_thread.join();
        return m_shownAt;
    }

private:
    Display *m_display;
    std::thread m_thread;
    Clock::time_point m_shownAt;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

bool prepareDesktop(benchmark::State &state)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("DISPLAY is not set: the switch benchmarks need the test desktop");
        return false;
    }
    QProcess::execute("wmctrl", {"-n", QString::number(benchDesktops)});
    QProcess::execute("wmctrl", {"-s", "0"});
    return true;
}

// Elapsed milliseconds.
double since(Clock::time_point begin, Clock::time_point end)
{
    return std::chrono::duration<double, std::milli>(end - begin).count();
}

// Switches between desktops 0 and 3, alternating an engine's switch with the
// window manager's own request on an open connection (the floor), so both
// meet the same load; the order within each pair alternates too. `start`
// switches with the engine from the snapshot `known`, which is read again
// after every move outside the timing, as the event-driven catalog holds it.
void runAlternated(benchmark::State &state, SpaceProvider &provider,
                   const std::function<void(const SpaceSnapshot &known, int target, SwitchCompletion)> &start)
{
    Display *display = XOpenDisplay(nullptr);
    std::vector<double> shown;
    std::vector<double> verified;
    std::vector<double> floor;
    int failures = 0;
    int at = 0;
    SpaceSnapshot known = *provider.snapshot();
    const auto engineMove = [&](int target) {
        std::optional<SwitchOutcome> outcome;
        ShownWatcher watcher(target);
        const auto begin = Clock::now();
        start(known, target, [&](SwitchOutcome result) { outcome = std::move(result); });
        while (!outcome) {
            QCoreApplication::processEvents();
            QThread::usleep(100);
        }
        const auto end = Clock::now();
        failures += *outcome ? 0 : 1;
        shown.push_back(since(begin, watcher.shownAt()));
        verified.push_back(since(begin, end));
        return std::chrono::duration<double>(end - begin).count();
    };
    const auto floorMove = [&](int target) {
        ShownWatcher watcher(target);
        const auto begin = Clock::now();
        dr::requestCurrentDesktop(display, target);
        floor.push_back(since(begin, watcher.shownAt()));
    };
    bool engineFirst = true;
    for (auto _ : state) {
        double elapsed = 0;
        for (const bool engine : {engineFirst, !engineFirst}) {
            const int target = at == 0 ? 3 : 0;
            if (engine)
                elapsed = engineMove(target);
            else
                floorMove(target);
            at = target;
            known = *provider.snapshot();
        }
        state.SetIterationTime(elapsed);
        engineFirst = !engineFirst;
    }
    XCloseDisplay(display);
    state.counters["shown_ms"] = median(shown);
    state.counters["floor_ms"] = median(floor);
    state.counters["shown_ratio"] = median(floor) > 0 ? median(shown) / median(floor) : 0;
    state.counters["verified_ms"] = median(verified);
    state.counters["failures"] = failures;
}

// Alternates switches of the main display through one engine.
void runEngine(benchmark::State &state, LiveLayer &layer, SpaceSwitching &engine)
{
    runAlternated(state, layer.provider, [&](const SpaceSnapshot &known, int target, SwitchCompletion done) {
        engine.switchTo(known.displays.front().spaces.at(target), DisplayId::main(), known, std::move(done));
    });
}

void BM_SwitchSwipe(benchmark::State &state)
{
    if (!prepareDesktop(state))
        return;
    LiveLayer layer;
    SwipeEngine engine(layer.shared, SwipeConfig{}, std::make_shared<x11::X11GestureSink>());
    runEngine(state, layer, engine);
}
BENCHMARK(BM_SwitchSwipe)->Iterations(switches)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SwitchHelperWindow(benchmark::State &state)
{
    if (!prepareDesktop(state))
        return;
    LiveLayer layer;
    HelperWindowEngine engine(layer.shared, std::make_shared<x11::X11HelperWindowHost>(x11::HelperPlacement::over(layer.api)));
    engine.warmWindows(*layer.provider.snapshot());
    runEngine(state, layer, engine);
}
BENCHMARK(BM_SwitchHelperWindow)->Iterations(switches)->UseManualTime()->Unit(benchmark::kMillisecond);

// A whole `wmctrl -s N` process, until the window manager shows the desktop.
void BM_SwitchWmctrlProcess(benchmark::State &state)
{
    if (!prepareDesktop(state))
        return;
    std::vector<double> shown;
    int target = 3;
    for (auto _ : state) {
        ShownWatcher watcher(target);
        const auto begin = Clock::now();
        QProcess::execute("wmctrl", {"-s", QString::number(target)});
        const auto shownAt = watcher.shownAt();
        const double elapsed = std::chrono::duration<double>(std::max(shownAt, Clock::now()) - begin).count();
        shown.push_back(std::chrono::duration<double, std::milli>(shownAt - begin).count());
        state.SetIterationTime(elapsed);
        target = target == 3 ? 0 : 3;
    }
    state.counters["shown_ms"] = median(shown);
}
BENCHMARK(BM_SwitchWmctrlProcess)->Iterations(switches)->UseManualTime()->Unit(benchmark::kMillisecond);

// The window manager's own time: one request on an open connection until it shows the desktop.
void BM_SwitchWindowManagerRequest(benchmark::State &state)
{
    if (!prepareDesktop(state))
        return;
    Display *display = XOpenDisplay(nullptr);
    std::vector<double> shown;
    int target = 3;
    for (auto _ : state) {
        ShownWatcher watcher(target);
        const auto begin = Clock::now();
        dr::requestCurrentDesktop(display, target);
        const auto shownAt = watcher.shownAt();
        shown.push_back(std::chrono::duration<double, std::milli>(shownAt - begin).count());
        state.SetIterationTime(std::chrono::duration<double>(shownAt - begin).count());
        target = target == 3 ? 0 : 3;
    }
    XCloseDisplay(display);
    state.counters["shown_ms"] = median(shown);
}
BENCHMARK(BM_SwitchWindowManagerRequest)->Iterations(switches)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
