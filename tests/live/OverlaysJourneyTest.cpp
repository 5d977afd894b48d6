/*
 * Drives the real program on a test desktop as a user would, with pointer and keys sent by
 * xdotool, through the strip at the top of the screen, a window drag and the Board. The fixture
 * sets up four desktops and a private folder, writes the preferences, launches the program and
 * waits for its helper window. The free functions above it find the program's windows by class,
 * size and title and read the window manager's properties. Nearly every result arrives late, so
 * the journeys poll for it instead of checking once.
 */
#include <gtest/gtest.h>

#include "support/LiveDesktop.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QTemporaryDir>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <csignal>
#include <functional>

using namespace vorlune;

namespace {

// What a tool printed, trimmed; empty when it failed.
QString output(const QStringList &command)
{
    QProcess process;
    process.start(command.first(), command.mid(1));
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The names come as one UTF-8 block with zero bytes between them: Mail, 0, Web, 0 splits into
// Mail, Web and an empty string, and that empty last one is dropped. Without the property the list
// is empty.
QStringList desktopNames(Display *display)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_DESKTOP_NAMES", False), 0,
                       65536, False, AnyPropertyType, &type, &format, &count, &after, &data);
    QStringList names;
    if (data && format == 8)
        names = QString::fromUtf8(reinterpret_cast<const char *>(data), int(count)).split(QChar(0));
    if (data)
        XFree(data);
    if (!names.isEmpty() && names.last().isEmpty())
        names.removeLast();
    return names;
}

std::optional<quint32> windowDesktop(Display *display, Window window)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_DESKTOP", False), 0, 1, False, XA_CARDINAL,
                       &type, &format, &count, &after, &data);
    std::optional<quint32> value;
    // Xlib stores a 32-bit item in an unsigned long, 8 bytes on 64-bit Linux, so the data is read
    // as such and then cut to 32 bits. A window without the property gives no value.
    if (data && count == 1)
        value = quint32(*reinterpret_cast<unsigned long *>(data)) & 0xFFFFFFFFu;
    if (data)
        XFree(data);
    return value;
}

// The shown windows of Vorlune's (WM_CLASS "vorlune") with their place on screen and title.
struct ShownWindow {
    Window window = 0;
    QRect frame;
    QString title;
};

QList<ShownWindow> vorluneWindows(Display *display)
{
    QList<ShownWindow> found;
    // The whole tree is searched, below windows that do not match too: a window manager may put a
    // client inside a frame of its own, where it is no longer a child of the root.
    std::function<void(Window)> walk = [&](Window window) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count))
            return;
        for (unsigned int i = 0; i < count; ++i) {
            XClassHint hint{};
            bool ours = false;
            if (XGetClassHint(display, children[i], &hint)) {
                ours = hint.res_name && QByteArray(hint.res_name).startsWith("vorlune");
                XFree(hint.res_name);
                XFree(hint.res_class);
            }
            XWindowAttributes attributes{};
            if (ours && XGetWindowAttributes(display, children[i], &attributes)
                && attributes.map_state == IsViewable) {
                int x = 0, y = 0;
                Window child = 0;
                // The attributes place a window relative to its parent, so its origin is
                // translated to the root for a position on screen.
                XTranslateCoordinates(display, children[i], DefaultRootWindow(display), 0, 0, &x, &y, &child);
                char *name = nullptr;
                XFetchName(display, children[i], &name);
                found.append({children[i], QRect(x, y, attributes.width, attributes.height),
                              name ? QString::fromUtf8(name) : QString()});
                if (name)
                    XFree(name);
            }
            walk(children[i]);
        }
        if (children)
            XFree(children);
    };
    walk(DefaultRootWindow(display));
    return found;
}

// A strip hangs from the top of the 1280-pixel screen, wider than a tray icon.
std::optional<QRect> stripAtTop(Display *display, int maxTop)
{
    // The height limit keeps out tall windows at the top of the screen. maxTop is how far down the
    // strip may hang: 4 in the hover journey, 12 in the drag.
    for (const ShownWindow &shown : vorluneWindows(display)) {
        if (shown.frame.top() <= maxTop && shown.frame.width() > 100 && shown.frame.height() < 200)
            return shown.frame;
    }
    return std::nullopt;
}

bool boardShown(Display *display)
{
    // A Board that exists but is hidden is not in the list, so it counts as closed.
    for (const ShownWindow &shown : vorluneWindows(display)) {
        if (shown.title == QStringLiteral("Vorlune Board"))
            return true;
    }
    return false;
}

// The centre of the chip of desktop `index` of `count` equally wide chips.
QPoint chipCentre(const QRect &strip, int index, int count)
{
    const int padding = 8, spacing = 6;
    // The width left after padding and gaps is shared equally. For a strip 400 wide from x 440
    // with 4 chips, a chip is (400 - 16 - 18) / 4 = 91.5 wide, and the centre of index 2 is 440 +
    // 8 + int(2 * 97.5 + 45.75) = 688.
    const double chip = double(strip.width() - 2 * padding - (count - 1) * spacing) / count;
    return QPoint(strip.left() + padding + int(index * (chip + spacing) + chip / 2), strip.center().y());
}

// The real program on the test desktop, with its own data and preferences; each
// journey drives it with xdotool and checks the window manager's properties.
class OverlaysJourneyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!desktop.isOpen())
            GTEST_SKIP() << "no X display: run the tests through scripts/test";
        // Each request is waited for, as the window manager answers in its own time and the
        // journeys count on four desktops with the first one current.
        test::run({"wmctrl", "-n", "4"});
        ASSERT_TRUE(desktop.waitForCardinal("_NET_NUMBER_OF_DESKTOPS", 4));
        test::run({"wmctrl", "-s", "0"});
        ASSERT_TRUE(desktop.waitForCardinal("_NET_CURRENT_DESKTOP", 0));
        environment = QProcessEnvironment::systemEnvironment();
        // Programs begun through launch() get these directories, which keeps their files apart
        // from the user's own and from those of other journeys.
        environment.insert("XDG_DATA_HOME", folder.filePath("data"));
        environment.insert("XDG_CONFIG_HOME", folder.filePath("config"));
        environment.insert("XDG_RUNTIME_DIR", folder.path());
    }

    void TearDown() override
    {
        // A journey that fails in the middle of a drag leaves Alt and the button held down;
        // without this release the next test would start with both pressed.
        test::run({"xdotool", "keyup", "alt", "mouseup", "1"});
        for (QProcess *process : processes) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(3000);
            }
            delete process;
        }
        test::run({"wmctrl", "-s", "0"});
    }

    QProcess *start(const QByteArray &preferences)
    {
        // The preferences must be on disk before the launch, and QFile does not create missing
        // directories.
        QDir().mkpath(folder.filePath("config/Vorlune"));
        QFile file(folder.filePath("config/Vorlune/preferences.json"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(preferences);
        file.close();
        auto *process = launch(QStringLiteral(VORLUNE_BINARY), {});
        // Ready once its helper window, made at the end of start-up, is shown.
        EXPECT_TRUE(test::waitUntil(
            [&] {
                for (const ShownWindow &shown : vorluneWindows(desktop.display()))
                    if (shown.title == QStringLiteral("Vorlune helper"))
                        return true;
                return false;
            },
            10000));
        return process;
    }

    QProcess *launch(const QString &program, const QStringList &arguments)
    {
        auto *process = new QProcess;
        // Listed before it starts, so that TearDown also deletes a process that failed to start.
        processes.append(process);
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->setStandardOutputFile(QProcess::nullDevice());
        process->start(program, arguments);
        EXPECT_TRUE(process->waitForStarted(5000));
        return process;
    }

    // Presses the overview key until the Board shows: the program takes the key
    // only once its start-up has settled.
    bool openBoardWithOverviewKey()
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            xdotool({"key", "XF86LaunchA"});
            if (test::waitUntil([&] { return boardShown(desktop.display()); }, 2000))
                return true;
        }
        return false;
    }

    static void xdotool(const QStringList &arguments)
    {
        // ASSERT_EQ returns from this helper only: a failed command marks the test as failed, but
        // the caller's next line still runs.
        ASSERT_EQ(test::run(QStringList{"xdotool"} + arguments), 0) << arguments.join(' ').toStdString();
    }

    test::LiveDesktop desktop;
    QTemporaryDir folder;
    QProcessEnvironment environment;
    QList<QProcess *> processes;
};

} // namespace

// xdotool's "mousemove" warps the pointer, which XInput2 does not report as
// movement (a real mouse is reported); "mousemove_relative" moves it as a mouse does.
TEST_F(OverlaysJourneyTest, RestingAtTheTopDropsTheStripAndAClickSwitches)
{
    start("{}");
    std::optional<QRect> strip;
    // The program may still be starting its pointer watch: rest again until it answers.
    for (int attempt = 0; attempt < 5 && !strip; ++attempt) {
        // Going back to the middle first makes each attempt a new entry into the hover area.
        xdotool({"mousemove", "640", "300"});
        xdotool({"mousemove_relative", "--", "1", "-299"}); // (641, 1): inside the hover area
        test::waitUntil([&] { return (strip = stripAtTop(desktop.display(), 4)).has_value(); }, 2000);
    }
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->top(), 2);
    EXPECT_NEAR(strip->center().x(), 640, 1);

    // Index 2 is the third chip; desktops count from 0 as well, so the property must become 2.
    const QPoint third = chipCentre(*strip, 2, 4);
    xdotool({"mousemove", QString::number(third.x()), QString::number(third.y()), "click", "1"});
    EXPECT_TRUE(desktop.waitForCardinal("_NET_CURRENT_DESKTOP", 2));
    EXPECT_TRUE(test::waitUntil([&] { return !stripAtTop(desktop.display(), 4); }, 5000));
}

TEST_F(OverlaysJourneyTest, DraggingAWindowByItsTitleBarCarriesItToDesktopThree)
{
    start(R"({"dragToMove.usesBoard": false})");
    launch(QStringLiteral("xmessage"), {"-geometry", "300x100+300+300", "carry me"});
    QString found;
    // The output is empty while no window matches, so the wait goes on. Several ids may come, one
    // to a line, and the first is taken.
    ASSERT_TRUE(test::waitUntil([&] { return !(found = output({"xdotool", "search", "--class", "xmessage"})).isEmpty(); },
                                10000));
    const Window window = Window(found.split('\n').first().toULong());
    int x = 0, y = 0;
    Window child = 0;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            XTranslateCoordinates(desktop.display(), window, DefaultRootWindow(desktop.display()), 0, 0, &x, &y,
                                  &child);
            return y > 300; // framed: the client sits under its title bar
        },
        5000));
    ASSERT_EQ(windowDesktop(desktop.display(), window), 0u);

    // Alt held, press on the title bar and drag straight down until the strip
    // opens, so that it opens where the pointer started sideways.
    xdotool({"mousemove", QString::number(x + 100), QString::number(y - 8)});
    xdotool({"keydown", "alt"});
    xdotool({"mousedown", "1"});
    // Sixty steps of 2 pixels allow 120 at most, with up to 100 ms after each for the strip to
    // appear.
    for (int step = 0; step < 60; ++step) {
        xdotool({"mousemove_relative", "0", "2"});
        if (test::waitUntil([&] { return stripAtTop(desktop.display(), 12).has_value(); }, 100))
            break;
    }
    ASSERT_TRUE(test::waitUntil([&] { return stripAtTop(desktop.display(), 12).has_value(); }, 5000));
    // Two desktops to the right: 80 pixels each.
    for (int step = 0; step < 20; ++step)
        xdotool({"mousemove_relative", "8", "0"});
    xdotool({"mouseup", "1"});
    xdotool({"keyup", "alt"});

    // The drop must do two things: make the third desktop current and put the window on it.
    EXPECT_TRUE(desktop.waitForCardinal("_NET_CURRENT_DESKTOP", 2));
    EXPECT_TRUE(test::waitUntil([&] { return windowDesktop(desktop.display(), window) == 2u; }, 5000));
    EXPECT_FALSE(stripAtTop(desktop.display(), 12));
}

TEST_F(OverlaysJourneyTest, TheOverviewKeyOpensTheBoard)
{
    start(R"({"board.missionControlKey": true})");
    // With no Board up beforehand, the one found next must have come from the key.
    ASSERT_FALSE(boardShown(desktop.display()));
    EXPECT_TRUE(openBoardWithOverviewKey());
    xdotool({"key", "Escape"});
    EXPECT_TRUE(test::waitUntil([&] { return !boardShown(desktop.display()); }, 5000));
}

TEST_F(OverlaysJourneyTest, ANameGivenOnTheBoardReachesTheWindowManagerAndGoesAtQuit)
{
    // Read before the program starts: these are the names to be found again after it quits.
    const QStringList before = desktopNames(desktop.display());
    QProcess *vorlune = start(R"({"board.missionControlKey": true})");
    ASSERT_TRUE(openBoardWithOverviewKey());
    // Right goes from the first desktop to the second, and ctrl+Return starts the renaming that
    // the typed text and Return complete.
    xdotool({"key", "Right", "ctrl+Return"});
    xdotool({"type", "Mail"});
    xdotool({"key", "Return"});
    EXPECT_TRUE(test::waitUntil([&] { return desktopNames(desktop.display()).value(1) == QStringLiteral("Mail"); },
                                5000))
        << desktopNames(desktop.display()).join(", ").toStdString();
    EXPECT_EQ(desktopNames(desktop.display()).value(0), before.value(0));

    ::kill(pid_t(vorlune->processId()), SIGTERM);
    // SIGTERM, unlike the kill in TearDown, can be handled, so the program gets to put the old
    // names back before it exits.
    ASSERT_TRUE(vorlune->waitForFinished(10000));
    // Only the four desktops in use are compared, as the list may hold names for more.
    EXPECT_EQ(desktopNames(desktop.display()).mid(0, 4), before.mid(0, 4));
    QFile names(folder.filePath("data/Vorlune/desktops.json"));
    ASSERT_TRUE(names.open(QIODevice::ReadOnly));
    // Gone from the window manager, the name is still kept in the program's own data for the next
    // run.
    EXPECT_TRUE(names.readAll().contains("\"Mail\""));
}
