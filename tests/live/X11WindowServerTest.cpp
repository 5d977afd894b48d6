#include "live/LiveLayer.h"
#include "platform/x11/X11Platform.h"
#include "support/LiveDesktop.h"
#include "support/PrivateXServer.h"

#include <QElapsedTimer>
#include <QSet>
#include <QThread>
#include <gtest/gtest.h>
#include <vector>
// X11 last: its macros (None, Bool) clash with names in the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

using namespace vorlune;
using namespace vorlune::test;

namespace {

bool waitFor(const std::function<bool()> &condition, int timeoutMs = 10'000)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        if (condition())
            return true;
        QThread::msleep(10);
    }
    return false;
}

void setDesktops(LiveDesktop &desktop, int count)
{
    ASSERT_EQ(run({"wmctrl", "-n", QString::number(count)}), 0);
    ASSERT_TRUE(desktop.waitForCardinal("_NET_NUMBER_OF_DESKTOPS", quint32(count)));
}

bool hasRootProperty(Display *display, const char *name)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    const bool present = XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, name, False), 0,
                                            1, False, AnyPropertyType, &type, &format, &count, &after, &data)
                             == Success
                         && type != None;
    if (data)
        XFree(data);
    return present;
}

// Keeps a root property of 32-bit values that a test removes, and puts it back
// when the test ends if the window manager did not.
class KeptRootProperty {
public:
    KeptRootProperty(Display *display, const char *name)
        : m_display(display), m_name(name), m_atom(XInternAtom(display, name, False))
    {
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(display, DefaultRootWindow(display), m_atom, 0, 64 * 1024, False, AnyPropertyType,
                               &m_type, &format, &count, &after, &data)
                == Success
            && format == 32)
            m_values.assign(reinterpret_cast<long *>(data), reinterpret_cast<long *>(data) + count);
        if (data)
            XFree(data);
    }
    ~KeptRootProperty()
    {
        if (m_type == None || hasRootProperty(m_display, m_name))
            return;
        XChangeProperty(m_display, DefaultRootWindow(m_display), m_atom, m_type, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(m_values.data()), int(m_values.size()));
        XSync(m_display, False);
    }
    KeptRootProperty(const KeptRootProperty &) = delete;
    KeptRootProperty &operator=(const KeptRootProperty &) = delete;

private:
    Display *m_display;
    const char *m_name;
    Atom m_atom;
    Atom m_type = None;
    std::vector<long> m_values;
};

// A window manager that is only a set of root properties on an X server of the
// test's own, so that a test can set or damage each value.
class PropertyWindowManager {
public:
    PropertyWindowManager(long count, long current) : m_server(false)
    {
        if (m_server.isRunning())
            m_display = XOpenDisplay(m_server.displayName().constData());
        if (!m_display)
            return;
        m_root = DefaultRootWindow(m_display);
        setCardinals("_NET_SUPPORTING_WM_CHECK", XA_WINDOW, {long(m_root)});
        setCardinals("_NET_SUPPORTED", XA_ATOM,
                     {long(atom("_NET_NUMBER_OF_DESKTOPS")), long(atom("_NET_CURRENT_DESKTOP")),
                      long(atom("_NET_WM_DESKTOP"))});
        setCardinals("_NET_NUMBER_OF_DESKTOPS", XA_CARDINAL, {count});
        setCardinals("_NET_CURRENT_DESKTOP", XA_CARDINAL, {current});
    }

    ~PropertyWindowManager()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    PropertyWindowManager(const PropertyWindowManager &) = delete;
    PropertyWindowManager &operator=(const PropertyWindowManager &) = delete;

    bool isOpen() const { return m_display != nullptr; }
    QByteArray displayName() const { return m_server.displayName(); }

    Atom atom(const char *name) { return XInternAtom(m_display, name, False); }
    void setCardinals(const char *name, Atom type, QList<long> values)
    {
        XChangeProperty(m_display, m_root, atom(name), type, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(values.data()), int(values.size()));
        XSync(m_display, False);
    }
    void setBytes(const char *name, Atom type, const QByteArray &bytes)
    {
        XChangeProperty(m_display, m_root, atom(name), type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(bytes.constData()), int(bytes.size()));
        XSync(m_display, False);
    }
    void remove(const char *name)
    {
        XDeleteProperty(m_display, m_root, atom(name));
        XSync(m_display, False);
    }
    QList<long> cardinals(const char *name) const { return propertyItems(m_display, m_root, name, XA_CARDINAL); }
    // A client window of this window manager's on `desktop`.
    Window addWindow(long desktop)
    {
        const Window window = XCreateSimpleWindow(m_display, m_root, 0, 0, 10, 10, 0, 0, 0);
        m_windows.append(long(window));
        setCardinals("_NET_CLIENT_LIST_STACKING", XA_WINDOW, m_windows);
        placeWindow(window, desktop);
        return window;
    }
    void placeWindow(Window window, long desktop)
    {
        XChangeProperty(m_display, window, atom("_NET_WM_DESKTOP"), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(&desktop), 1);
        XSync(m_display, False);
    }

private:
    PrivateXServer m_server;
    Display *m_display = nullptr;
    Window m_root = None;
    QList<long> m_windows;
};

} // namespace

TEST(X11WindowServerTest, FourDesktopsAreOneMainDisplayWithStableIdentities)
{
    LiveDesktop desktop;
    ASSERT_TRUE(desktop.isOpen()) << "no X display: run the tests through scripts/test";
    setDesktops(desktop, 4);
    ASSERT_EQ(run({"wmctrl", "-s", "0"}), 0);

    LiveLayer layer;
    EXPECT_TRUE(layer.api.publishesDesktops());
    const auto snapshot = layer.provider.snapshot();
    ASSERT_TRUE(snapshot) << snapshot.error().description().toStdString();
    ASSERT_EQ(snapshot->displays.size(), 1);
    EXPECT_EQ(snapshot->displays[0].display, DisplayId::main());
    const QList<Space> &spaces = snapshot->displays[0].spaces;
    ASSERT_EQ(spaces.size(), 4);
    QSet<QString> uuids;
    QSet<quint64> ids;
    for (const Space &space : spaces) {
        EXPECT_EQ(space.kind, SpaceKind::user);
        EXPECT_NE(space.id.raw, 0u);
        uuids.insert(space.uuid);
        ids.insert(space.id.raw);
    }
    EXPECT_EQ(uuids.size(), 4);
    EXPECT_EQ(ids.size(), 4);
    EXPECT_TRUE(layer.provider.sharedMain());
    EXPECT_EQ(layer.provider.focusDisplay(), DisplayId::main());
    EXPECT_EQ(layer.provider.cursorDisplay(), DisplayId::main());

    // Another instance, with a mirror file of its own, reads the same identities from the root window.
    LiveLayer other;
    EXPECT_EQ(other.uuids(), layer.uuids());

    setDesktops(desktop, 5);
    const QStringList five = layer.uuids();
    ASSERT_EQ(five.size(), 5);
    EXPECT_EQ(five.mid(0, 4), other.uuids().mid(0, 4));
    EXPECT_FALSE(five.mid(0, 4).contains(five[4]));

    ASSERT_EQ(run({"wmctrl", "-s", "2"}), 0);
    ASSERT_TRUE(desktop.waitForCardinal("_NET_CURRENT_DESKTOP", 2));
    const auto switched = layer.provider.snapshot();
    ASSERT_TRUE(switched);
    EXPECT_EQ(switched->displays[0].currentIndex(), 2);
    EXPECT_EQ(layer.api.currentSpaceOnDisplay("Main"), switched->displays[0].spaces[2].id.raw);

    ASSERT_EQ(run({"wmctrl", "-s", "0"}), 0);
    setDesktops(desktop, 4);
    EXPECT_EQ(layer.uuids(), five.mid(0, 4));
    // A desktop added again is a new desktop: new UUID, new id.
    setDesktops(desktop, 5);
    const auto regrown = layer.provider.snapshot();
    ASSERT_TRUE(regrown);
    EXPECT_NE(regrown->displays[0].spaces[4].uuid, five[4]);
    for (const Space &space : switched->displays[0].spaces)
        EXPECT_NE(regrown->displays[0].spaces[4].id, space.id);
    setDesktops(desktop, 4);
}

TEST(X11WindowServerTest, IdentitiesSurviveAWindowManagerRestart)
{
    LiveDesktop desktop;
    ASSERT_TRUE(desktop.isOpen());
    setDesktops(desktop, 4);
    LiveLayer layer;
    const QStringList before = layer.uuids();
    ASSERT_EQ(before.size(), 4);

    // Put back should the window manager not come back to write it.
    const KeptRootProperty supported(desktop.display(), "_NET_SUPPORTED");
    ASSERT_TRUE(desktop.restartWindowManager());
    setDesktops(desktop, 4);
    EXPECT_EQ(LiveLayer().uuids(), before);
}

TEST(X11WindowServerTest, MirrorFileCarriesIdentitiesToANewXServer)
{
    QTemporaryDir folder;
    const QString mirror = folder.filePath("mirror.json");
    QStringList first;
    {
        PrivateXServer server(true);
        ASSERT_TRUE(server.hasWindowManager());
        ASSERT_EQ(server.run({"wmctrl", "-n", "4"}), 0);
        LiveLayer layer(server.displayName(), mirror);
        // A window manager just started on a busy machine may not answer every reading yet.
        ASSERT_TRUE(waitFor([&] { return layer.uuids().size() == 4; }, 10'000));
        first = layer.uuids();
    }
    PrivateXServer server(true);
    ASSERT_TRUE(server.hasWindowManager());
    ASSERT_EQ(server.run({"wmctrl", "-n", "4"}), 0);
    LiveLayer layer(server.displayName(), mirror);
    ASSERT_TRUE(waitFor([&] { return layer.uuids().size() == 4; }, 10'000));
    EXPECT_EQ(layer.uuids(), first);
    LiveLayer withoutMirror(server.displayName());
    EXPECT_EQ(withoutMirror.uuids(), first); // now on the new server's root window too
}

TEST(X11WindowServerTest, WithoutWindowManagerReadingDesktopsIsUnavailable)
{
    PrivateXServer server(false);
    ASSERT_TRUE(server.isRunning());
    LiveLayer layer(server.displayName());
    EXPECT_FALSE(layer.api.publishesDesktops());
    const auto report = layer.api.callReport();
    ASSERT_EQ(report.size(), 9);
    EXPECT_EQ(report[0], (CallPresence{"connectionId", true, true}));
    EXPECT_EQ(report[1], (CallPresence{"desktopsByDisplay", false, true}));
    const auto snapshot = layer.provider.snapshot();
    ASSERT_FALSE(snapshot);
    EXPECT_EQ(snapshot.error(), SpaceKitError::ewmhUnavailable());
    EXPECT_EQ(snapshot.error().description(),
              "This window manager does not expose the desktop APIs Vorlune needs.");
    EXPECT_TRUE(layer.api.spacesForWindows({1}, 7).isEmpty());
    EXPECT_EQ(layer.api.currentSpaceOnDisplay("Main"), std::nullopt);
    EXPECT_TRUE(layer.server.windowPlacements().isEmpty());
}

// Other programs own the root window's properties too: whatever they write
// there must give an error or a repaired list, never a crash.
TEST(X11WindowServerTest, DamagedRootPropertiesNeverCrash)
{
    PropertyWindowManager manager(3, 1);
    ASSERT_TRUE(manager.isOpen());
    manager.setBytes("_VORLUNE_DESKTOP_UUIDS", manager.atom("UTF8_STRING"), QByteArray(1 << 20, '\xff'));
    manager.setCardinals("_VORLUNE_DESKTOP_IDS", XA_CARDINAL, {0, -1, 5});

    LiveLayer layer(manager.displayName());
    ASSERT_TRUE(layer.api.publishesDesktops());
    auto snapshot = layer.provider.snapshot();
    ASSERT_TRUE(snapshot) << snapshot.error().description().toStdString();
    EXPECT_EQ(snapshot->displays[0].spaces.size(), 3);
    EXPECT_EQ(snapshot->displays[0].currentIndex(), 1);
    const QStringList repaired = layer.uuids();
    EXPECT_EQ(LiveLayer(manager.displayName()).uuids(), repaired);

    manager.setCardinals("_NET_CURRENT_DESKTOP", XA_CARDINAL, {7});
    snapshot = layer.provider.snapshot();
    ASSERT_FALSE(snapshot);
    EXPECT_EQ(snapshot.error().kind(), SpaceKitError::Kind::malformed);

    for (const long count : {0L, -1L, 1L << 30}) {
        manager.setCardinals("_NET_NUMBER_OF_DESKTOPS", XA_CARDINAL, {count});
        snapshot = layer.provider.snapshot();
        ASSERT_FALSE(snapshot);
        EXPECT_EQ(snapshot.error(), SpaceKitError::enumerationFailed());
    }
    manager.setBytes("_NET_NUMBER_OF_DESKTOPS", XA_STRING, "4");
    EXPECT_FALSE(layer.provider.snapshot());
}

TEST(X11WindowServerTest, ReadingsAfterASwitchFollowTheRootAndRepairDamageAtOnce)
{
    PropertyWindowManager manager(3, 0);
    ASSERT_TRUE(manager.isOpen());
    const auto rootIds = [&] { return manager.cardinals("_VORLUNE_DESKTOP_IDS"); };
    LiveLayer layer(manager.displayName());
    const QStringList first = layer.uuids();
    ASSERT_EQ(first.size(), 3);
    const QList<long> ids = rootIds();
    ASSERT_EQ(ids.size(), 3);
    // Readings that find the same lists on the root still see each switch.
    for (const long current : {2L, 1L, 1L, 0L}) {
        manager.setCardinals("_NET_CURRENT_DESKTOP", XA_CARDINAL, {current});
        const auto snapshot = layer.provider.snapshot();
        ASSERT_TRUE(snapshot);
        EXPECT_EQ(snapshot->displays[0].currentIndex(), int(current));
        EXPECT_EQ(layer.uuids(), first);
    }
    // Another program damages or removes the lists between two readings: the next one repairs them.
    manager.setCardinals("_VORLUNE_DESKTOP_IDS", XA_CARDINAL, {0, -1, 5});
    EXPECT_EQ(layer.uuids(), first);
    EXPECT_EQ(rootIds(), ids);
    manager.remove("_VORLUNE_DESKTOP_UUIDS");
    EXPECT_EQ(layer.uuids(), first);
    EXPECT_EQ(rootIds(), ids);
    // A desktop more keeps the three and names a fourth.
    manager.setCardinals("_NET_NUMBER_OF_DESKTOPS", XA_CARDINAL, {4});
    const QStringList four = layer.uuids();
    ASSERT_EQ(four.size(), 4);
    EXPECT_EQ(four.mid(0, 3), first);
}

// A window manager that takes several desktops out one at a time moves windows at
// each step: a step in between that looks like desktops taken out at the front
// leaves each identity with its desktop once the last step is done.
TEST(X11WindowServerTest, DesktopsTakenOutInStepsKeepTheirIdentitiesByTheWindowsAtTheEnd)
{
    PropertyWindowManager manager(6, 3);
    ASSERT_TRUE(manager.isOpen());
    const Window first = manager.addWindow(0);
    const Window busy = manager.addWindow(3);
    const Window busier = manager.addWindow(3);
    const Window last = manager.addWindow(5);
    LiveLayer layer(manager.displayName());
    const QStringList six = layer.uuids();
    ASSERT_EQ(six.size(), 6);

    // Half way: the shown desktop's windows went to the first desktop, the last
    // one's to the second, as if the first four had gone.
    manager.placeWindow(busy, 0);
    manager.placeWindow(busier, 0);
    manager.placeWindow(last, 1);
    manager.setCardinals("_NET_CURRENT_DESKTOP", XA_CARDINAL, {0});
    manager.setCardinals("_NET_NUMBER_OF_DESKTOPS", XA_CARDINAL, {2});
    EXPECT_EQ(layer.uuids().size(), 2);
    // The last step puts every window on the one desktop left: the first.
    manager.placeWindow(last, 0);
    manager.setCardinals("_NET_NUMBER_OF_DESKTOPS", XA_CARDINAL, {1});
    EXPECT_EQ(layer.uuids(), QStringList{six[0]});
    manager.placeWindow(first, 0);
}

TEST(X11WindowServerTest, PlatformWiresTheLiveLayer)
{
    LiveDesktop desktop;
    ASSERT_TRUE(desktop.isOpen());
    QTemporaryDir folder;
    x11::X11Platform platform(QDBusConnection(QString()), {{}, folder.filePath("ids.json")});
    ASSERT_TRUE(platform.spaceProvider.snapshot());
    EXPECT_EQ(platform.spaceProvider.displayNameForDisplayUuid("Main"), "All Displays");
    EXPECT_EQ(platform.permissions.screenCaptureStatus(), PermissionStatus::granted);
    EXPECT_EQ(platform.permissions.accessibilityStatus(), PermissionStatus::granted);
    EXPECT_EQ(platform.sessionState.blockingReason(), std::nullopt); // no logind on a bus that is not there
    const auto screens = platform.displaySource.screens();
    ASSERT_FALSE(screens.isEmpty());
    const auto uuid = platform.displays.uuidOf(screens.front());
    ASSERT_TRUE(uuid);
    EXPECT_EQ(platform.displays.displayIdForUuid(uuid->toLower()), screens.front().number);
    EXPECT_EQ(platform.displays.displayNameForUuid(*uuid), screens.front().name);
}
