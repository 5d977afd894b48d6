/*
 * Runs the built program as a child process and watches it from outside: window titles and
 * properties through X, its saved state through preferences.json, and input through xdotool. Free
 * functions read the X properties, and the fixture starts and stops the process with its folders
 * redirected to a temporary one. As the program works at its own pace, most expectations are
 * polled with a time limit. The folder outlives a stop and start within one test, so saved state
 * carries over to the next run.
 */
#include <gtest/gtest.h>

#include "support/LiveDesktop.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPoint>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <X11/Xatom.h>
#include <X11/Xlib.h>


using namespace vorlune;

namespace {

// Reads the window manager's list from the root window. If the property is missing the data is
// null or the count 0, and the list comes back empty.
QList<Window> clientWindows(Display *display)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    // The length is given in 32-bit units, so up to 4096 windows are read.
    XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_CLIENT_LIST", False), 0,
                       4096, False, XA_WINDOW, &type, &format, &count, &after, &data);
    QList<Window> windows;
    for (unsigned long i = 0; data && i < count; ++i)
        windows << reinterpret_cast<unsigned long *>(data)[i];
    if (data)
        XFree(data);
    return windows;
}

QString windowName(Display *display, Window window)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    // 1024 units of 32 bits, so at most 4096 bytes of the title.
    XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 1024, False,
                       XInternAtom(display, "UTF8_STRING", False), &type, &format, &count, &after, &data);
    QString name;
    // A title is made only from 8-bit data. A window without a UTF-8 name gives an empty string,
    // which matches none of the titles looked for.
    if (data && format == 8)
        name = QString::fromUtf8(reinterpret_cast<const char *>(data), int(count));
    if (data)
        XFree(data);
    return name;
}

// A window the window manager manages now, by its title.
std::optional<Window> managedWindow(Display *display, const QString &title)
{
    // If two windows share the title, the first one in the list is returned.
    for (Window window : clientWindows(display)) {
        if (windowName(display, window) == title)
            return window;
    }
    return std::nullopt;
}

// Reads a single 32-bit value. The result is empty when the window lacks the property or holds it
// with another type than `kind`.
std::optional<quint32> windowCardinal(Display *display, Window window, const char *property, Atom kind = XA_CARDINAL)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, 1, False, kind, &type, &format,
                       &count, &after, &data);
    std::optional<quint32> value;
    if (data && count == 1)
        value = quint32(*reinterpret_cast<unsigned long *>(data) & 0xFFFFFFFFul);
    if (data)
        XFree(data);
    return value;
}

// The centre of Vorlune's tray icon on the root window, once it is embedded and shown.
std::optional<QPoint> trayIconCentre(Display *display)
{
    const auto icon = test::embeddedTrayIcon(display);
    XWindowAttributes attributes{};
    // An icon can be embedded before it is shown. IsViewable also requires its parent windows to
    // be mapped, so a click at the returned point can reach it.
    if (!icon || !XGetWindowAttributes(display, *icon, &attributes) || attributes.map_state != IsViewable)
        return std::nullopt;
    int x = 0, y = 0;
    Window child = 0;
    // Window attributes give a position relative to the parent, so the centre is translated to
    // root coordinates. A 24 × 24 icon whose corner is at (100, 700) on the root gives (112, 712).
    XTranslateCoordinates(display, *icon, DefaultRootWindow(display), attributes.width / 2, attributes.height / 2, &x,
                          &y, &child);
    return QPoint(x, y);
}

const QString welcomeTitle = QStringLiteral("Welcome to Vorlune");
const QString tourTitle = QStringLiteral("Vorlune tour");

// The real program on the test desktop, with a data and a preferences folder of its own.
class TourLiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!desktop.isOpen())
            GTEST_SKIP() << "no X display: run the tests through scripts/test";
        ASSERT_TRUE(test::showDesktops(desktop, 4, 0));
        environment = QProcessEnvironment::systemEnvironment();
        // With its own folders the program starts without earlier preferences and leaves the
        // user's files alone.
        environment.insert("HOME", folder.path());
        environment.insert("XDG_DATA_HOME", folder.filePath("data"));
        environment.insert("XDG_CONFIG_HOME", folder.filePath("config"));
        environment.insert("XDG_RUNTIME_DIR", folder.path());
    }

    void TearDown() override
    {
        stop();
        test::run({"xdotool", "key", "Escape"});
    }

    void start()
    {
        // Call stop() before a second start: replacing a QProcess that still runs kills the
        // program instead of ending it with SIGTERM.
        vorlune = std::make_unique<QProcess>();
        vorlune->setProcessEnvironment(environment);
        vorlune->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        vorlune->setStandardOutputFile(QProcess::nullDevice());
        vorlune->start(QStringLiteral(VORLUNE_BINARY), {});
        ASSERT_TRUE(vorlune->waitForStarted(5000));
    }

    // SIGTERM, as a logout ends the program; its windows go with it.
    void stop()
    {
        // TearDown also runs when SetUp has skipped or failed, and then there is no process to
        // end.
        if (!vorlune || vorlune->state() == QProcess::NotRunning)
            return;
        vorlune->terminate();
        if (!vorlune->waitForFinished(5000)) {
            vorlune->kill();
            vorlune->waitForFinished(3000);
        }
        // Waits for the old card to leave the window list, so that a search after the next start
        // cannot find it.
        test::waitUntil([&] { return !managedWindow(desktop.display(), tourTitle); }, 3000);
    }

    // A missing or unreadable file, or one that does not parse, gives an empty object. Callers can
    // therefore poll before the program has saved anything.
    QJsonObject preferences() const
    {
        QFile file(folder.filePath("config/Vorlune/preferences.json"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    void writePreferences(const QByteArray &json)
    {
        // Needed when called before the first start, as the temporary folder is still empty then.
        QDir().mkpath(folder.filePath("config/Vorlune"));
        QFile file(folder.filePath("config/Vorlune/preferences.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(json);
    }

    bool waitForPreference(const char *key, const QJsonValue &value, int timeoutMs = 5000)
    {
        // The file is read anew on each try. A missing key gives an undefined value, which equals
        // neither a number nor a bool, so the wait goes on.
        return test::waitUntil([&] { return preferences().value(QString::fromLatin1(key)) == value; }, timeoutMs);
    }

    std::optional<Window> waitForWindow(const QString &title, int timeoutMs = 10000)
    {
        std::optional<Window> window;
        test::waitUntil(
            [&] {
                // Stored from within the condition, so the window returned is the one the wait
                // found; it is empty after a timeout.
                window = managedWindow(desktop.display(), title);
                return window.has_value();
            },
            timeoutMs);
        return window;
    }

    test::LiveDesktop desktop;
    QTemporaryDir folder;
    QProcessEnvironment environment;
    std::unique_ptr<QProcess> vorlune;
};

TEST_F(TourLiveTest, TheFirstStartShowsTheWelcomeWindowAndTheNextStartDoesNot)
{
    start();
    const auto welcome = waitForWindow(welcomeTitle);
    ASSERT_TRUE(welcome) << "no welcome window at the first start";
    // Asks the window manager to close the window, as its close button would.
    EXPECT_EQ(test::run({"wmctrl", "-c", welcomeTitle}), 0);
    ASSERT_TRUE(waitForPreference("onboarding.completed", true));
    // A missing step and step 0 both count as no tour.
    EXPECT_FALSE(preferences().contains("tour.step") && preferences().value("tour.step").toInt() != 0)
        << "closing the welcome window starts no tour";
    stop();

    start();
    // The welcome window would be asked for before the card of a resumed tour.
    ASSERT_TRUE(test::waitUntil([&] { return vorlune->state() == QProcess::Running; }, 3000));
    // A window that must not appear can only be waited for in vain, so the check comes after three
    // seconds.
    QThread::sleep(3);
    EXPECT_FALSE(managedWindow(desktop.display(), welcomeTitle));
}

TEST_F(TourLiveTest, DoneStartsTheTourTheBoardShortcutCompletesStepOneAndARestartResumesThere)
{
    start();
    const auto welcome = waitForWindow(welcomeTitle);
    ASSERT_TRUE(welcome);
    // --sync returns once the window is active, so the Return keys that follow go to it.
    ASSERT_EQ(test::run({"xdotool", "windowactivate", "--sync", QString::number(*welcome)}), 0);
    for (int i = 0; i < 4; ++i)
        test::run({"xdotool", "key", "--delay", "100", "Return"});
    ASSERT_TRUE(waitForPreference("tour.step", 1)) << "Done started no tour";
    EXPECT_EQ(preferences().value("onboarding.completed"), true);
    const auto card = waitForWindow(tourTitle);
    ASSERT_TRUE(card);
    // On _NET_WM_DESKTOP, 0xFFFFFFFF is the standard value for a window shown on every desktop.
    EXPECT_EQ(windowCardinal(desktop.display(), *card, "_NET_WM_DESKTOP"), 0xFFFFFFFFu) << "the card is on every desktop";
    EXPECT_NE(desktop.rootCardinal("_NET_ACTIVE_WINDOW"), quint32(*card)) << "the card never takes the focus";

    // Alt+1 opens the Board.
    test::run({"xdotool", "key", "alt+1"});
    ASSERT_TRUE(waitForPreference("tour.step", 2)) << "opening the Board did not complete the first step";
    test::run({"xdotool", "key", "Escape"});
    ASSERT_TRUE(test::waitUntil([&] { return managedWindow(desktop.display(), tourTitle).has_value(); }, 3000));
    EXPECT_EQ(windowCardinal(desktop.display(), *managedWindow(desktop.display(), tourTitle), "_NET_WM_DESKTOP"),
              0xFFFFFFFFu)
        << "the card keeps its place on every desktop after the Board";

    stop();
    // Read after the process has ended, so step 2 is known to be on disk before the restart.
    EXPECT_EQ(preferences().value("tour.step"), 2);
    start();
    ASSERT_TRUE(waitForWindow(tourTitle)) << "the tour did not come back after a restart";
    EXPECT_EQ(preferences().value("tour.step"), 2);
    EXPECT_FALSE(managedWindow(desktop.display(), welcomeTitle));
}

TEST_F(TourLiveTest, ShowTheTourFromTheTrayStartsTheTourAgainAtStepOne)
{
    // Written before the start, for the program to load. Step 3 is used because it differs from 1:
    // when the step later reads 1, the tour has begun again and not just resumed.
    writePreferences(R"({"onboarding.completed": true, "tour.completed": false, "tour.step": 3})");
    start();
    ASSERT_TRUE(waitForWindow(tourTitle)) << "the tour saved at step 3 did not resume";
    std::optional<QPoint> icon;
    // The condition assigns `icon`, so it holds the position as soon as the wait succeeds.
    ASSERT_TRUE(test::waitUntil([&] { return (icon = trayIconCentre(desktop.display())).has_value(); }, 10000));
    test::run({"xdotool", "mousemove", QString::number(icon->x()), QString::number(icon->y()), "click", "1"});
    // Gives the menu time to open, since the keys below go to whatever has the keyboard.
    QThread::sleep(1);
    // From the bottom of the menu: Quit Vorlune, then (past the update check, which cannot run) Show the Tour.
    test::run({"xdotool", "key", "--delay", "150", "Up", "Up", "Return"});
    ASSERT_TRUE(waitForPreference("tour.step", 1)) << "the tour did not start again at its first step";
    EXPECT_EQ(preferences().value("tour.completed"), false);
    EXPECT_TRUE(managedWindow(desktop.display(), tourTitle));
}

} // namespace
