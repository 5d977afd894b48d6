/*
 * Drives desktop removal, reordering and adding in an X session with a running window manager, and
 * checks the outcome from outside with wmctrl, xprop and root window properties. The fixture
 * brings the session to five desktops named A to E with one window on each, then records which
 * identity belongs to which letter, so that the tests can state what they expect in letters. The
 * remover and the reorderer run as tasks on the Qt event loop and share one driver, while the
 * provider's snapshots tell the order and the current desktop.
 */
#include "platform/x11/X11Overview.h"
#include "platform/x11/X11WindowServer.h"

#include "core/spaces/LiveSpaceProvider.h"
#include "core/switching/DesktopRemover.h"
#include "core/switching/SpaceReorderer.h"
#include "platform/fake/FakeDisplaySource.h"
#include "support/LiveDesktop.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Last: Xlib's macros clash with names in the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

using namespace vorlune;

namespace {

// Runs an automation on the event loop, as the application does, and gives its result.
template <typename T>
std::optional<T> runOnEventLoop(AsyncTask<T> task)
{
    std::optional<T> result;
    startAsync<T>(std::move(task), [&](T value) { result.emplace(std::move(value)); });
    QElapsedTimer timer;
    timer.start();
    // The time is looked at between rounds of events, so the 120 second limit can be overrun by a
    // handler that blocks.
    while (!result && timer.elapsed() < 120'000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    if (!result)
        std::abort(); // the task's frame still points at this stack
    // An empty result has aborted above, so callers go through the optional without testing it.
    // The task's own success or failure lies inside the value.
    return result;
}

// Runs a program for at most ten seconds and gives what it wrote to standard output. A program
// that can't be started gives an empty string, so callers see a mismatch and not an error. The
// command needs at least one element, the program's name.
QString output(const QStringList &command)
{
    QProcess process;
    process.start(command.front(), command.mid(1));
    process.waitForFinished(10'000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Window title -> desktop index, as `wmctrl -l` lists them.
QMap<QString, int> windowDesktops()
{
    // Keyed by title, so of two windows with the same title only the last one listed would remain.
    QMap<QString, int> result;
    // Takes lines such as `0x02400003  1 host vorlune-live-B`, with the desktop as group 1 and the
    // title as group 2. The desktop may be negative, as wmctrl shows -1 for a window on all
    // desktops. Other windows of the session don't match.
    static const QRegularExpression line(QStringLiteral(R"(^0x[0-9a-f]+\s+(-?\d+)\s+\S+\s+(vorlune-live-\S+)$)"));
    for (const QString &entry : output({"wmctrl", "-l"}).split(u'\n')) {
        const QRegularExpressionMatch match = line.match(entry.trimmed());
        if (match.hasMatch())
            result.insert(match.captured(2), match.captured(1).toInt());
    }
    return result;
}

// The identities on the root window, as another program of the session reads them.
QList<SpaceId> rootIdentities()
{
    QList<SpaceId> result;
    const QString line = output({"xprop", "-root", "_VORLUNE_DESKTOP_IDS"});
    // xprop prints `NAME(TYPE) = 11, 12, 13` for a list, and a message without an equals sign when
    // the property isn't set, which gives an empty list here.
    const qsizetype equals = line.indexOf(u'=');
    if (equals < 0)
        return result;
    // Each part is trimmed, which also takes the newline off the last one. A part that isn't a
    // number becomes identity 0.
    for (const QString &part : line.mid(equals + 1).split(u',', Qt::SkipEmptyParts))
        result.append(SpaceId{part.trimmed().toULongLong()});
    return result;
}


// Both the desktop names and the endings of the window titles. A letter's position here is its
// desktop's index before a test moves anything.
const QStringList letters{"A", "B", "C", "D", "E"};

class DesktopOverviewLiveTest : public ::testing::Test {
protected:
    // A failed assertion returns from here at once and leaves the later members null. GoogleTest
    // then skips the test body but still runs TearDown.
    void SetUp() override
    {
        ASSERT_TRUE(desktop.isOpen());
        ASSERT_TRUE(folder.isValid());
        server = std::make_shared<x11::X11WindowServer>(
            x11::X11WindowServer::Options{{}, folder.filePath(QStringLiteral("identities.json"))});
        ASSERT_TRUE(server->isConnected());
        // Read before the count is changed, because TearDown asks for this number again; 4 is used
        // when it can't be read.
        originalCount = server->desktopCount().value_or(4);
        ASSERT_TRUE(server->requestDesktopCount(5));
        ASSERT_TRUE(desktop.waitForCardinal("_NET_NUMBER_OF_DESKTOPS", 5));
        // The window manager writes its own names for the desktops it adds, perhaps
        // after the count: name them until the names stay.
        ASSERT_TRUE(test::waitUntil([&] {
            if (server->desktopNames() == letters) {
                // A condition that never holds turns the wait into a pause of about 50 ms. Only
                // names that outlast it count as settled; otherwise they are written again.
                test::waitUntil([] { return false; }, 50);
                return server->desktopNames() == letters;
            }
            server->setDesktopNames(letters);
            test::waitUntil([] { return false; }, 50);
            return false;
        })) << server->desktopNames().join(u',').toStdString();

        Display *display = desktop.display();
        const Atom wmDesktop = XInternAtom(display, "_NET_WM_DESKTOP", False);
        for (int i = 0; i < 5; ++i) {
            const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 100 + 40 * i, 100, 200,
                                                      120, 0, 0, 0xFFFFFF);
            XStoreName(display, window, qPrintable(QStringLiteral("vorlune-live-") + letters[i]));
            // Xlib takes format 32 data as an array of C long, even where long has 64 bits, so a
            // 32-bit integer wouldn't do.
            const long desktopIndex = i;
            // Set before the window is mapped, as EWMH lets a client name the desktop it wants to
            // start on.
            XChangeProperty(display, window, wmDesktop, XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char *>(&desktopIndex), 1);
            XMapWindow(display, window);
            windows.append(window);
        }
        // wmctrl looks from another process, so the buffered requests have to be sent before the
        // wait begins.
        XFlush(display);
        ASSERT_TRUE(test::waitUntil([] {
            return windowDesktops() == QMap<QString, int>{{"vorlune-live-A", 0}, {"vorlune-live-B", 1},
                                                          {"vorlune-live-C", 2}, {"vorlune-live-D", 3},
                                                          {"vorlune-live-E", 4}};
        })) << output({"wmctrl", "-l"}).toStdString();

        driver = std::make_shared<x11::X11Overview>(server);
        api = std::make_unique<EwmhSupport>(*server);
        provider = std::make_unique<LiveSpaceProvider>(*api, displays, false);
        // Reads through the provider, which therefore has to exist by now.
        const std::optional<QList<SpaceId>> ids = order();
        ASSERT_TRUE(ids && ids->size() == 5);
        // From here on a letter stands for an identity: `idOf["C"]` stays the same when desktop C
        // moves to another index.
        for (int i = 0; i < 5; ++i)
            idOf.insert(letters[i], (*ids)[i]);
    }

    void TearDown() override
    {
        if (desktop.isOpen()) {
            for (Window window : windows)
                XDestroyWindow(desktop.display(), window);
            XFlush(desktop.display());
        }
        // The count is waited for as well, since the next SetUp could otherwise read 5 as the
        // count to restore.
        if (server && server->isConnected()) {
            server->requestDesktopCount(originalCount);
            desktop.waitForCardinal("_NET_NUMBER_OF_DESKTOPS", quint32(originalCount));
        }
    }

    // The identities of the first display in desktop order, from a new snapshot at each call;
    // nullopt when the snapshot fails or holds no display.
    std::optional<QList<SpaceId>> order()
    {
        const std::expected<SpaceSnapshot, SpaceKitError> snapshot = provider->snapshot();
        if (!snapshot || snapshot->displays.isEmpty())
            return std::nullopt;
        QList<SpaceId> result;
        for (const Space &space : snapshot->displays.first().spaces)
            result.append(space.id);
        return result;
    }

    std::optional<SpaceId> currentId()
    {
        const std::expected<SpaceSnapshot, SpaceKitError> snapshot = provider->snapshot();
        if (!snapshot || snapshot->displays.isEmpty())
            return std::nullopt;
        return snapshot->displays.first().currentId;
    }

    // Returns once the root window shows the new desktop. A failed assertion leaves only this
    // helper, and the calling test goes on with the failure recorded.
    void switchTo(int index)
    {
        ASSERT_TRUE(server->requestCurrentDesktop(index));
        ASSERT_TRUE(desktop.waitForCardinal("_NET_CURRENT_DESKTOP", quint32(index)));
    }

    // Every desktop in `expected` order (by letter) carries its own window and identity
    // (the names follow through the names' writer, which the journeys check).
    void expectDesktops(const QStringList &expected)
    {
        // For D, A, B, C, E the window of D is wanted on 0, A on 1, B on 2, C on 3 and E on 4,
        // with the identities in that same order.
        QMap<QString, int> wanted;
        QList<SpaceId> ids;
        for (int i = 0; i < expected.size(); ++i) {
            wanted.insert(QStringLiteral("vorlune-live-") + expected[i], i);
            ids.append(idOf.value(expected[i]));
        }
        EXPECT_EQ(order(), ids);
        EXPECT_EQ(rootIdentities(), ids);
        EXPECT_EQ(windowDesktops(), wanted) << output({"wmctrl", "-l"}).toStdString();
    }

    test::LiveDesktop desktop;
    QTemporaryDir folder;
    std::shared_ptr<x11::X11WindowServer> server;
    std::unique_ptr<EwmhSupport> api;
    // Stands before `displays`, whose initializer uses it; members are built in the order they are
    // declared.
    fake::FakeDisplaySource displaySource;
    DisplayHelpers displays{displaySource};
    std::unique_ptr<LiveSpaceProvider> provider;
    std::shared_ptr<x11::X11Overview> driver;
    QList<Window> windows;
    QHash<QString, SpaceId> idOf;
    int originalCount = 4;
};

} // namespace

TEST_F(DesktopOverviewLiveTest, DeletingSecondDesktopMovesItsWindowToTheFirstAndKeepsTheOthers)
{
    // The user stands on C, index 2. Removing B at index 1 shifts C to index 1, so the check on
    // the current desktop compares identities, not indexes.
    switchTo(2);
    DesktopRemover remover(driver);
    const auto result = runOnEventLoop(remover.removeDesktop(idOf["B"], DisplayId::main(), *provider));
    ASSERT_TRUE(result->has_value()) << (*result).error().description().toStdString();
    EXPECT_EQ(**result, (RemoveOutcome{{idOf["B"]}, std::nullopt}));

    EXPECT_EQ(desktop.rootCardinal("_NET_NUMBER_OF_DESKTOPS"), 4u);
    EXPECT_EQ(order(), (QList<SpaceId>{idOf["A"], idOf["C"], idOf["D"], idOf["E"]}));
    EXPECT_EQ(rootIdentities(), order());
    // B's window joins A's on 0, while C, D and E each move down by one.
    EXPECT_EQ(windowDesktops(), (QMap<QString, int>{{"vorlune-live-A", 0}, {"vorlune-live-B", 0},
                                                    {"vorlune-live-C", 1}, {"vorlune-live-D", 2},
                                                    {"vorlune-live-E", 3}}));
    EXPECT_EQ(currentId(), idOf["C"]);
    EXPECT_FALSE(driver->isOverviewOpen());
}

TEST_F(DesktopOverviewLiveTest, ReorderingCarriesWindowsNamesAndIdentitiesAndKeepsTheUserWhereTheyWere)
{
    switchTo(1);
    // The second target starts from the order the first one left. B, where the user stands, goes
    // from index 1 to 2 and then to 3.
    for (const QStringList &target : {QStringList{"D", "A", "B", "C", "E"}, QStringList{"E", "D", "C", "B", "A"}}) {
        SCOPED_TRACE(target.join(u' ').toStdString());
        QList<SpaceId> desired;
        for (const QString &letter : target)
            desired.append(idOf[letter]);
        SpaceReorderer reorderer(driver);
        const auto result = runOnEventLoop(reorderer.reorderDisplay(DisplayId::main(), desired, *provider));
        ASSERT_TRUE(result->has_value()) << (*result).error().description().toStdString();
        EXPECT_TRUE((*result)->matchesDesired) << (*result)->stoppedBecause.value_or("").toStdString();
        EXPECT_EQ((*result)->performed, (*result)->planned.size());
        expectDesktops(target);
        // Polled, as the window manager may publish the current desktop only after the reorder has
        // reported.
        EXPECT_TRUE(test::waitUntil([&] { return currentId() == idOf["B"]; }, 10'000))
            << "the user was left on " << (currentId() ? currentId()->raw : 0u);
    }
}

TEST_F(DesktopOverviewLiveTest, AddButtonGivesOneMoreDesktopWithAFreshIdentity)
{
    driver->openOverview();
    ASSERT_TRUE(driver->pressAddDesktopOnDisplayFrame(std::nullopt));
    // As the Board's add does: the window manager is waited for in the pause after the press.
    bool settled = false;
    startAsync(driver->pauseSeconds(0.0), [&] { settled = true; });
    ASSERT_TRUE(test::waitUntil([&] { return settled; }, 10'000));
    driver->closeOverview();
    ASSERT_TRUE(desktop.waitForCardinal("_NET_NUMBER_OF_DESKTOPS", 6));
    const std::optional<QList<SpaceId>> ids = order();
    ASSERT_TRUE(ids && ids->size() == 6);
    EXPECT_EQ(ids->mid(0, 5), (QList<SpaceId>{idOf["A"], idOf["B"], idOf["C"], idOf["D"], idOf["E"]}));
    // The sixth desktop must have neither one of the five known identities nor 0, so one that took
    // over an old identity fails.
    EXPECT_FALSE(idOf.values().contains(ids->last()));
    EXPECT_NE(ids->last().raw, 0u);
    EXPECT_EQ(rootIdentities(), *ids);
}

TEST_F(DesktopOverviewLiveTest, ClosedOverviewTouchesNothing)
{
    // The frame has to be available although the overview is never opened in this test; the
    // expected values require a screen of 1280 by 800.
    const std::optional<QRectF> frame = driver->displayFrameForDisplayUuid(DisplayId::mainUuid);
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(*frame, QRectF(0, 0, 1280, 800));
    EXPECT_FALSE(driver->removeDesktopAt(0, "Desktop 1", *frame));
    EXPECT_FALSE(driver->pressAddDesktopOnDisplayFrame(*frame));
    EXPECT_EQ(desktop.rootCardinal("_NET_NUMBER_OF_DESKTOPS"), 5u);
}
