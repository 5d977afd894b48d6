// Adding, deleting and moving a desktop as the Board does once the user has
// confirmed, on the test desktop with 16 desktops of 3 windows each: from the
// call until another X connection sees the window manager show the result
// (seen_ms), and until the operation reports back (done_ms).
#include "Vorlune/board/DesktopCreator.h"
#include "core/spaces/DisplayHelpers.h"
#include "core/spaces/LiveSpaceProvider.h"
#include "core/spaces/EwmhSupport.h"
#include "core/switching/DesktopRemover.h"
#include "core/switching/SpaceReorderer.h"
#include "platform/x11/DesktopRequests.h"
#include "platform/x11/RandrDisplaySource.h"
#include "platform/x11/X11Overview.h"
#include "platform/x11/X11WindowServer.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <thread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using namespace vorlune;
namespace dr = vorlune::x11::desktoprequests;
using Clock = std::chrono::steady_clock;

constexpr int desktops = 16;
constexpr int windowsPerDesktop = 3;
constexpr int rounds = 10;
// The move: the third desktop to the thirteenth place.
constexpr int from = 2;
constexpr int to = 12;

// The live desktop layer as the application builds it, with a mirror file of its own.
struct LiveLayer {
    QTemporaryDir folder;
    std::shared_ptr<x11::X11WindowServer> server = std::make_shared<x11::X11WindowServer>(
        x11::X11WindowServer::Options{{}, folder.filePath(QStringLiteral("ids.json"))});
    EwmhSupport api{*server};
    x11::RandrDisplaySource displaySource;
    DisplayHelpers displays{displaySource};
    LiveSpaceProvider provider{api, displays};

    std::shared_ptr<OverviewDriving> driver() { return std::make_shared<x11::X11Overview>(server); }
    QList<SpaceId> spaceIds()
    {
        QList<SpaceId> ids;
        if (const auto snapshot = provider.snapshot(); snapshot && !snapshot->displays.isEmpty()) {
            for (const Space &space : snapshot->displays.front().spaces)
                ids.append(space.id);
        }
        return ids;
    }
};

// Three plain windows on each desktop, owned by a connection of their own.
class DesktopWindows {
public:
    DesktopWindows() : m_display(XOpenDisplay(nullptr))
    {
        for (int i = 0; i < desktops * windowsPerDesktop; ++i) {
            const Window window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 40 + 10 * (i % 20),
                                                      40 + 10 * (i % 20), 320, 200, 0, 0, 0x336699);
            XClassHint hint{const_cast<char *>("vorlune-bench"), const_cast<char *>("VorluneBench")};
            XSetClassHint(m_display, window, &hint);
            XMapWindow(m_display, window);
            m_windows.append(window);
        }
        XSync(m_display, False);
    }
    ~DesktopWindows()
    {
        for (const Window window : std::as_const(m_windows))
            XDestroyWindow(m_display, window);
        XCloseDisplay(m_display);
    }

    Window window(int desktop, int n) const { return m_windows[desktop * windowsPerDesktop + n]; }

    // Gives the window manager 16 desktops and puts each window back on its own.
    bool arrange()
    {
        QProcess::execute(QStringLiteral("wmctrl"), {QStringLiteral("-n"), QString::number(desktops)});
        QProcess::execute(QStringLiteral("wmctrl"), {QStringLiteral("-s"), QStringLiteral("0")});
        for (int i = 0; i < m_windows.size(); ++i)
            dr::sendRootMessage(m_display, m_windows[i], "_NET_WM_DESKTOP", i / windowsPerDesktop, 2);
        XFlush(m_display);
        return waitUntil([&] {
            if (dr::rootCardinal(m_display, "_NET_NUMBER_OF_DESKTOPS") != desktops)
                return false;
            for (int i = 0; i < m_windows.size(); ++i) {
                if (dr::windowCardinal(m_display, m_windows[i], "_NET_WM_DESKTOP") != i / windowsPerDesktop)
                    return false;
            }
            return true;
        });
    }

    static bool waitUntil(const std::function<bool()> &condition)
    {
        for (int waited = 0; waited < 10'000; waited += 5) {
            if (condition())
                return true;
            QThread::msleep(5);
        }
        return false;
    }

private:
    Display *m_display;
    QList<Window> m_windows;
};

// Notes when `seen` first holds, asked over a connection of its own every 0.2 ms.
class SeenWatcher {
public:
    explicit SeenWatcher(std::function<bool(Display *)> seen) : m_display(XOpenDisplay(nullptr))
    {
        m_thread = std::thread([this, seen = std::move(seen)] {
            const auto give_up = Clock::now() + std::chrono::seconds(10);
            while (!seen(m_display) && Clock::now() < give_up)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            m_seenAt = Clock::now();
        });
    }
    ~SeenWatcher()
    {
        if (m_thread.joinable())
            m_thread.join();
        XCloseDisplay(m_display);
    }
    Clock::time_point seenAt()
    {
        m_thread.join();
        return m_seenAt;
    }

private:
    Display *m_display;
    std::thread m_thread;
    Clock::time_point m_seenAt;
};

double since(Clock::time_point begin, Clock::time_point end)
{
    return std::chrono::duration<double, std::milli>(end - begin).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

bool onTestDesktop(benchmark::State &state)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("DISPLAY is not set: the desktop operation benchmarks need the test desktop");
        return false;
    }
    return true;
}

std::function<bool(Display *)> countIs(unsigned long count)
{
    return [count](Display *display) { return dr::rootCardinal(display, "_NET_NUMBER_OF_DESKTOPS") == count; };
}

// Runs the event loop until `done`, as the program's main thread does.
void runUntil(const bool &done)
{
    while (!done) {
        QCoreApplication::processEvents();
        QThread::usleep(100);
    }
}

// A watcher's condition for a round, given the windows as they were arranged.
using SeenFor = std::function<std::function<bool(Display *)>(const DesktopWindows &windows)>;
// Starts the operation of a round; `finished` is set, and `failed` counted, when it reports back.
using Start = std::function<void(LiveLayer &layer, const QList<SpaceId> &ids, bool &finished, int &failed)>;

// Each round puts the 48 windows back on their 16 desktops, then times one operation.
void runRounds(benchmark::State &state, const SeenFor &seenFor, const Start &start)
{
    if (!onTestDesktop(state))
        return;
    LiveLayer layer;
    DesktopWindows windows;
    std::vector<double> seen, done;
    int failures = 0;
    for (auto _ : state) {
        const QList<SpaceId> ids = windows.arrange() ? layer.spaceIds() : QList<SpaceId>{};
        if (ids.size() != desktops) {
            state.SkipWithError("the window manager did not arrange the desktops");
            return;
        }
        SeenWatcher watcher(seenFor(windows));
        bool finished = false;
        const auto begin = Clock::now();
        start(layer, ids, finished, failures);
        runUntil(finished);
        const auto end = Clock::now();
        seen.push_back(since(begin, watcher.seenAt()));
        done.push_back(since(begin, end));
        state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
    }
    state.counters["seen_ms"] = median(seen);
    state.counters["seen_max_ms"] = seen.empty() ? 0 : *std::max_element(seen.begin(), seen.end());
    state.counters["done_ms"] = median(done);
    state.counters["failures"] = failures;
}

void BM_DesktopAddSeen(benchmark::State &state)
{
    runRounds(
        state, [](const DesktopWindows &) { return countIs(desktops + 1); },
        [](LiveLayer &layer, const QList<SpaceId> &, bool &finished, int &failed) {
            app::DesktopCreator::addDesktop(layer.driver(), desktops, DisplayId::main(),
                                            [&](const app::DesktopCreator::Result &result) {
                                                failed += result ? 0 : 1;
                                                finished = true;
                                            });
        });
}
BENCHMARK(BM_DesktopAddSeen)->Iterations(rounds)->UseManualTime()->Unit(benchmark::kMillisecond);

// Deletes the sixth desktop, whose three windows go to the fifth and whose later
// desktops' windows shift down by one.
void BM_DesktopDeleteSeen(benchmark::State &state)
{
    auto remover = std::make_shared<std::unique_ptr<DesktopRemover>>();
    runRounds(
        state, [](const DesktopWindows &) { return countIs(desktops - 1); },
        [remover](LiveLayer &layer, const QList<SpaceId> &ids, bool &finished, int &failed) {
            *remover = std::make_unique<DesktopRemover>(layer.driver());
            startAsync((*remover)->removeDesktop(ids[5], DisplayId::main(), layer.provider),
                       std::function<void(std::expected<RemoveOutcome, DesktopOperationFailure>)>(
                           [&](const std::expected<RemoveOutcome, DesktopOperationFailure> &outcome) {
                               failed += outcome && !outcome->stoppedBecause ? 0 : 1;
                               finished = true;
                           }));
        });
}
BENCHMARK(BM_DesktopDeleteSeen)->Iterations(rounds)->UseManualTime()->Unit(benchmark::kMillisecond);

// Moves the third desktop to the thirteenth place: its windows and those of the
// ten desktops between go to their new desktops. Seen once the window manager
// shows the windows of the moved desktop and of the one whose place it took.
void BM_DesktopMoveSeen(benchmark::State &state)
{
    auto reorderer = std::make_shared<std::unique_ptr<SpaceReorderer>>();
    runRounds(
        state,
        [](const DesktopWindows &windows) {
            QList<Window> moved, shifted;
            for (int n = 0; n < windowsPerDesktop; ++n) {
                moved.append(windows.window(from, n));
                shifted.append(windows.window(to, n));
            }
            return [moved, shifted](Display *display) {
                for (const Window window : moved) {
                    if (dr::windowCardinal(display, window, "_NET_WM_DESKTOP") != to)
                        return false;
                }
                for (const Window window : shifted) {
                    if (dr::windowCardinal(display, window, "_NET_WM_DESKTOP") != to - 1)
                        return false;
                }
                return true;
            };
        },
        [reorderer](LiveLayer &layer, const QList<SpaceId> &ids, bool &finished, int &failed) {
            QList<SpaceId> order = ids;
            order.move(from, to);
            *reorderer = std::make_unique<SpaceReorderer>(layer.driver());
            startAsync((*reorderer)->reorderDisplay(DisplayId::main(), order, layer.provider),
                       std::function<void(std::expected<ReorderOutcome, DesktopOperationFailure>)>(
                           [&](const std::expected<ReorderOutcome, DesktopOperationFailure> &outcome) {
                               failed += outcome && outcome->matchesDesired ? 0 : 1;
                               finished = true;
                           }));
        });
}
BENCHMARK(BM_DesktopMoveSeen)->Iterations(rounds)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
