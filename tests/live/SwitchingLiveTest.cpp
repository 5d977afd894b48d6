/*
 * Drives the swipe engine, the helper window engine and the switcher that chains them against a
 * live window manager, and compares their answers with what the root window's properties say. The
 * suite asks for six desktops, opens client windows on them once and puts the old desktop count
 * back at the end. Switches answer through a completion, which the tests wait for with awaitLive;
 * an empty result there means that no answer came, which is different from a failed switch. The
 * lock test adds a fake logind on a private bus.
 */
#include "LiveLayer.h"
#include "LiveSwitchSupport.h"
#include "core/switching/SessionState.h"
#include "core/switching/SwipeEngine.h"
#include "core/switching/HelperWindowEngine.h"
#include "core/switching/SpaceSwitcher.h"
#include "platform/x11/DesktopRequests.h"
#include "platform/x11/LogindSessionProbe.h"
#include "platform/x11/X11GestureSink.h"
#include "platform/x11/X11HelperWindowHost.h"
#include "support/FakeLogind.h"
#include "support/LiveDesktop.h"
#include "support/PrivateXServer.h"
#include "support/WaitUntil.h"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

// X11 last: its macros clash with names in the headers above.
#include <X11/Xlib.h>

namespace vorlune {
namespace {

using test::LiveDesktop;

constexpr int switchingDesktopCount = 6;

// googletest builds a new fixture object for each test, so the display connection, layer and
// provider start fresh. Only the static members, the old desktop count and the client windows,
// last for the whole suite.
class SwitchingLiveTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        LiveDesktop desktop;
        // Without a display `windows` stays null and `previousCount` empty. SetUp then skips each
        // test, and the suite's teardown has nothing to undo.
        if (!desktop.isOpen())
            return;
        // Has to be read before wmctrl changes the count. If the property cannot be read the value
        // stays empty, and the teardown leaves the count alone.
        previousCount = desktop.rootCardinal("_NET_NUMBER_OF_DESKTOPS");
        test::run({"wmctrl", "-n", QString::number(switchingDesktopCount)});
        // The desktops must exist before client windows are opened for them.
        desktop.waitForCardinal("_NET_NUMBER_OF_DESKTOPS", switchingDesktopCount);
        windows = new test::DesktopWindows(switchingDesktopCount);
    }

    static void TearDownTestSuite()
    {
        delete windows;
        windows = nullptr;
        if (previousCount)
            test::run({"wmctrl", "-n", QString::number(*previousCount)});
    }

    void SetUp() override
    {
        if (!desktop.isOpen())
            GTEST_SKIP() << "no X display: run the tests through scripts/test";
        ASSERT_TRUE(windows && windows->ready()) << "the desktop's client windows did not appear";
    }

    // wmctrl only sends a request, so the root property is waited for before a test goes on. A
    // failed ASSERT here returns from this helper alone, not from the calling test.
    void showDesktop(int index)
    {
        test::run({"wmctrl", "-s", QString::number(index)});
        ASSERT_TRUE(desktop.waitForCardinal("_NET_CURRENT_DESKTOP", quint32(index)));
    }

    // Shows each desktop in turn and checks a switch from it to every other.
    void fromEveryDesktopToEveryOther(const std::function<void(int to)> &check)
    {
        for (int from = 0; from < switchingDesktopCount; ++from) {
            for (int to = 0; to < switchingDesktopCount; ++to) {
                if (from == to)
                    continue;
                SCOPED_TRACE(QStringLiteral("%1 → %2").arg(from).arg(to).toStdString());
                // Shown again for each pair, because the check before it left another desktop in
                // view. Six desktops give 6 × 5 = 30 switches.
                showDesktop(from);
                check(to);
            }
        }
    }

    SwitchOutcome switchWith(SpaceSwitching &engine, int to)
    {
        // Taken on each call, after the test has shown its starting desktop, so the engine works
        // from the present state. `to` counts from 0 on the first display.
        const auto snapshot = provider->snapshot();
        EXPECT_TRUE(snapshot);
        const Space target = snapshot->displays.front().spaces.at(to);
        const auto outcome = test::awaitLive([&](SwitchCompletion done) {
            engine.switchTo(target, DisplayId::main(), *snapshot, std::move(done));
        });
        // Turns a missing answer into a cancelled switch, so callers have a single failure path to
        // check.
        if (!outcome)
            return std::unexpected(SwitchFailure::cancelled());
        return *outcome;
    }

    // The active window once it is `expected`, or whatever it is after ten seconds.
    std::optional<unsigned long> activeWindowSettlingOn(unsigned long expected)
    {
        QElapsedTimer timer;
        timer.start();
        std::optional<unsigned long> active;
        // Reads at least once, then every 5 ms. On a timeout the last value read is returned, so
        // the caller's comparison can print which window was active instead.
        do {
            active = x11::desktoprequests::activeWindow(desktop.display());
            if (active == expected)
                break;
            QThread::msleep(5);
        } while (timer.elapsed() < 10'000);
        return active;
    }

    // A busy machine's window manager may take a while to show the desktop; the
    // check stops as soon as it shows, so looking longer costs a quick one nothing.
    static SwipeConfig patientSwipe()
    {
        SwipeConfig config;
        config.verify.maxPolls = 150;
        return config;
    }

    static inline std::optional<quint32> previousCount;
    static inline test::DesktopWindows *windows = nullptr;
    std::shared_ptr<x11::X11HelperWindowHost> makeHost()
    {
        return std::make_shared<x11::X11HelperWindowHost>(x11::HelperPlacement::over(layer.api));
    }
    // The uuid is the key that switchToDesktopKey takes and the history stores. The index counts
    // from 0: keyOf(4) is the fifth desktop.
    QString keyOf(int index) { return provider->snapshot()->displays.front().spaces.at(index).uuid; }

    LiveDesktop desktop;
    // Must stay declared before `provider`, which takes the address of a member of this layer when
    // it is initialised and is destroyed first.
    test::LiveLayer layer;
    // The layer owns the provider; the engines share it for the test's length.
    std::shared_ptr<SpaceProvider> provider{&layer.provider, [](SpaceProvider *) {}};
};

TEST_F(SwitchingLiveTest, SwipeReachesEveryDesktopFromEveryOther)
{
    auto sink = std::make_shared<x11::X11GestureSink>();
    ASSERT_TRUE(sink->isOpen());
    SwipeEngine engine(provider, patientSwipe(), sink);
    fromEveryDesktopToEveryOther([&](int to) {
        const auto outcome = switchWith(engine, to);
        // An ASSERT inside the lambda ends only this pair; the loop goes on to the others.
        ASSERT_TRUE(outcome) << outcome.error().description().toStdString();
        EXPECT_EQ(outcome->engine, EngineKind::swipe);
        // A swipe that arrives only on a second attempt fails the test, even though the desktop is
        // right.
        EXPECT_EQ(outcome->attempts, 1);
        EXPECT_EQ(desktop.rootCardinal("_NET_CURRENT_DESKTOP"), quint32(to));
    });
}

// KWin switches to the desktop of a window mapped there unless its user time is 0:
// helper windows appear on the desktop shown, with no user time, and only then move.
TEST_F(SwitchingLiveTest, HelperWindowsAppearWithoutTakingTheUserAnywhere)
{
    showDesktop(1);
    auto host = makeHost();
    ASSERT_TRUE(host->isOpen());
    const qint64 probe = host->makeWindow(QStringLiteral("probe"));
    ASSERT_GT(probe, 0);
    EXPECT_EQ(x11::desktoprequests::windowCardinal(desktop.display(), probe, "_NET_WM_USER_TIME"), 0ul);
    EXPECT_EQ(x11::desktoprequests::windowCardinal(desktop.display(), probe, "_NET_WM_DESKTOP"), 1ul);
    host->orderOutAndClose(probe);

    HelperWindowEngine engine(provider, host);
    engine.warmWindows(*provider->snapshot());
    // The condition never holds, so this simply waits half a second, in which a window that pulls
    // the user to its desktop would show itself.
    test::waitUntil([] { return false; }, 500);
    EXPECT_EQ(desktop.rootCardinal("_NET_CURRENT_DESKTOP"), 1u);
}

TEST_F(SwitchingLiveTest, SwipeAcrossSeveralDesktopsShowsOnlyTheTarget)
{
    SwipeEngine engine(provider, patientSwipe(), std::make_shared<x11::X11GestureSink>());
    showDesktop(0);
    // A connection of its own keeps the property events in a queue that nothing else in the test
    // reads.
    Display *watcher = XOpenDisplay(nullptr);
    ASSERT_TRUE(watcher);
    XSelectInput(watcher, DefaultRootWindow(watcher), PropertyChangeMask);
    // Makes sure the server has handled the event selection before the switch begins; without it
    // an early change could go unrecorded. False keeps events already queued.
    XSync(watcher, False);
    const auto outcome = switchWith(engine, switchingDesktopCount - 1);
    ASSERT_TRUE(outcome) << outcome.error().description().toStdString();
    EXPECT_EQ(outcome->attempts, 1);
    // This round trip brings in the events the server sent before its reply, so the XPending loop
    // below finds them all in the queue.
    XSync(watcher, False);
    const Atom current = XInternAtom(watcher, "_NET_CURRENT_DESKTOP", False);
    int changes = 0;
    while (XPending(watcher) > 0) {
        XEvent event;
        XNextEvent(watcher, &event);
        changes += event.type == PropertyNotify && event.xproperty.atom == current ? 1 : 0;
    }
    XCloseDisplay(watcher);
    // From 0 to 5, a swipe that stopped at each desktop on the way would write the property five
    // times. A single change means that 1 to 4 were never shown.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(desktop.rootCardinal("_NET_CURRENT_DESKTOP"), quint32(switchingDesktopCount - 1));
}

TEST_F(SwitchingLiveTest, HelperWindowReachesEveryDesktopAndHandsFocusToItsWindow)
{
    auto host = makeHost();
    ASSERT_TRUE(host->isOpen());
    HelperWindowEngine engine(provider, host);
    // Makes the helper windows before the loop, so the switches start with them in place.
    engine.warmWindows(*provider->snapshot());
    fromEveryDesktopToEveryOther([&](int to) {
        const auto outcome = switchWith(engine, to);
        ASSERT_TRUE(outcome) << outcome.error().description().toStdString();
        EXPECT_EQ(outcome->engine, EngineKind::helperWindow);
        EXPECT_EQ(desktop.rootCardinal("_NET_CURRENT_DESKTOP"), quint32(to));
        // The focus may settle only after the switch has been reported, so the active window is
        // polled rather than read once.
        EXPECT_EQ(activeWindowSettlingOn(*windows->windowOn(to)), windows->windowOn(to))
            << "the target desktop's own window is active, not the helper";
    });
}

TEST_F(SwitchingLiveTest, HelperWindowsStayOffTaskbarAndPagerPinnedToTheirDesktop)
{
    auto host = makeHost();
    HelperWindowEngine engine(provider, host);
    const SpaceSnapshot snapshot = *provider->snapshot();
    engine.warmWindows(snapshot);
    // One helper for each of the six desktops; the loop below relies on it when it dereferences
    // windowForSpace.
    ASSERT_EQ(engine.helperWindowCount(), switchingDesktopCount);
    for (const Space &space : snapshot.displays.front().spaces) {
        SCOPED_TRACE(space.indexOnDisplay);
        QProcess xprop;
        // xprop reads the properties through its own connection, so the test sees what other X
        // clients see and not what the engine believes it has set.
        xprop.start("xprop", {"-id", QString::number(*engine.windowForSpace(space.id)), "_NET_WM_STATE",
                              "_NET_WM_DESKTOP", "WM_NAME"});
        ASSERT_TRUE(xprop.waitForFinished(30'000));
        const QString text = QString::fromUtf8(xprop.readAllStandardOutput());
        EXPECT_TRUE(text.contains("_NET_WM_STATE_SKIP_TASKBAR")) << text.toStdString();
        EXPECT_TRUE(text.contains("_NET_WM_STATE_SKIP_PAGER")) << text.toStdString();
        // The property counts desktops from 0, as indexOnDisplay does. With six desktops each
        // number has one digit, so looking for `= 1` cannot match `= 10`.
        EXPECT_TRUE(text.contains(QStringLiteral("_NET_WM_DESKTOP(CARDINAL) = %1").arg(space.indexOnDisplay)))
            << text.toStdString();
        EXPECT_TRUE(text.contains("\"Vorlune helper\""));
    }
    engine.closeAllWindows();
}

TEST_F(SwitchingLiveTest, SwitcherFallsBackFromSwipeToHelperWindow)
{
    SpaceSwitcher switcher(provider, true, patientSwipe(), std::make_shared<x11::X11GestureSink>(),
                           makeHost());
    showDesktop(1);
    // Puts the starting desktop into the history by hand; the two switches below add the others.
    switcher.recordHistory(*provider->snapshot());
    auto go = [&](const QString &key) {
        return test::awaitLive([&](SwitchCompletion done) { switcher.switchToDesktopKey(key, std::move(done)); });
    };
    auto outcome = go(keyOf(4));
    ASSERT_TRUE(outcome && *outcome);
    EXPECT_EQ((*outcome)->engine, EngineKind::swipe);
    EXPECT_EQ(desktop.rootCardinal("_NET_CURRENT_DESKTOP"), 4u);

    // Without synthetic input the swipe refuses and the helper window takes over.
    auto refused = std::make_shared<x11::X11GestureSink>(":no-such-display");
    // The switcher owns its helper window engine, so the second entry is given a deleter that does
    // nothing. With an ordinary one the engine would be deleted twice.
    switcher.engineOverride = QList<std::shared_ptr<SpaceSwitching>>{
        std::make_shared<SwipeEngine>(provider, SwipeConfig{}, refused),
        std::shared_ptr<SpaceSwitching>(&switcher.helperWindow(), [](SpaceSwitching *) {})};
    outcome = go(keyOf(2));
    ASSERT_TRUE(outcome && *outcome);
    EXPECT_EQ((*outcome)->engine, EngineKind::helperWindow);
    EXPECT_EQ(desktop.rootCardinal("_NET_CURRENT_DESKTOP"), 2u);
    // Oldest first: 1 was recorded at the start, then came the switches to 4 and 2. Switching back
    // from 2 therefore has to lead to 4.
    EXPECT_EQ(switcher.history.keys("Main"), QStringList({keyOf(1), keyOf(4), keyOf(2)}));

    outcome = test::awaitLive([&](SwitchCompletion done) { switcher.switchBack(std::nullopt, std::move(done)); });
    ASSERT_TRUE(outcome && *outcome) << (outcome ? outcome->error().description().toStdString() : "no answer");
    EXPECT_EQ(desktop.rootCardinal("_NET_CURRENT_DESKTOP"), 4u);
}

TEST_F(SwitchingLiveTest, LockedSessionChangesNothing)
{
    // A bus of the test's own lets the fake logind report a lock without touching the real
    // session.
    test::PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    test::FakeLogind logind(bus.address());
    ASSERT_TRUE(logind.startService());
    {
        // Probe, session and switcher live in an inner block so that they are gone before the
        // named bus connection is dropped at the end of the test.
        x11::LogindSessionProbe probe(QDBusConnection::connectToBus(bus.address(), "switch-lock"));
        SessionState session(probe, &layer.server);
        SpaceSwitcher switcher(provider, true, patientSwipe(), std::make_shared<x11::X11GestureSink>(), makeHost(),
                               {}, [&session] { return session.blockingReason(); });
        showDesktop(0);
        logind.setLocked(true);
        // The lock reaches the session through D-Bus, so a switch tried straight away could still
        // find it unlocked.
        ASSERT_TRUE(test::waitUntil([&] { return session.isScreenLocked(); }));
        // The refusal has to be the same with instant switching on and off.
        for (bool instant : {true, false}) {
            switcher.settings.instantSwitching = instant;
            const auto outcome = test::awaitLive(
                [&](SwitchCompletion done) { switcher.switchToDesktopKey(keyOf(3), std::move(done)); });
            // An answer must arrive and it must be a failure; a switch that never answers does not
            // pass as refused.
            ASSERT_TRUE(outcome && !*outcome);
            EXPECT_EQ(outcome->error().description(), "Linux does not change desktops while the screen is locked.");
        }
        // Still none, although the switcher was given a working host: the refusal comes before any
        // helper window is made.
        EXPECT_EQ(switcher.helperWindow().helperWindowCount(), 0);
        // Gives a desktop change that comes late time to show before the root property is read.
        QThread::msleep(100);
        EXPECT_EQ(desktop.rootCardinal("_NET_CURRENT_DESKTOP"), 0u);

        logind.setLocked(false);
        ASSERT_TRUE(test::waitUntil([&] { return !session.isScreenLocked(); }));
        // The same switcher and the same target now succeed, which shows that the lock alone held
        // the earlier switches back.
        const auto outcome = test::awaitLive(
            [&](SwitchCompletion done) { switcher.switchToDesktopKey(keyOf(3), std::move(done)); });
        ASSERT_TRUE(outcome && *outcome);
        EXPECT_EQ(desktop.rootCardinal("_NET_CURRENT_DESKTOP"), 3u);
    }
    QDBusConnection::disconnectFromBus("switch-lock");
}

} // namespace
} // namespace vorlune
