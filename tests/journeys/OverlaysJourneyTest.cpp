#include "Journey.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <csignal>

#include <X11/Xlib.h>

using namespace vorlune::test;

namespace {

// The overlays: the strip dropped from the top of the screen, carrying a dragged
// window to another desktop, the overview key, and the names the window
// manager shows. xdotool's "mousemove" warps the pointer, which XInput2 does not
// report as movement (a real mouse is reported); "mousemove_relative" moves it
// as a mouse does, so the overlays see it.
class OverlaysJourney : public Journey {
protected:
    testing::AssertionResult startWith(const QByteArray &preferences) { return startWithPreferences(preferences); }

    static void moveBy(int dx, int dy)
    {
        output({"xdotool", "mousemove_relative", "--", QString::number(dx), QString::number(dy)});
    }

    std::optional<QRect> shown(const QString &title) const
    {
        const QList<quint32> windows = vorluneWindows(title);
        if (windows.isEmpty())
            return std::nullopt;
        return windowGeometry(windows.first());
    }

    // Opens the Board with the overview key and renames the second desktop there.
    bool nameSecondDesktopOnTheBoard(const QString &name)
    {
        if (!openBoardWithOverviewKey())
            return false;
        key(QStringLiteral("Right ctrl+Return"));
        type(name);
        key(QStringLiteral("Return"));
        return true;
    }

    // Presses the overview key until the Board shows: the key is taken once the
    // program's start-up has settled. Keys go to the Board once it holds the
    // keyboard, which some window managers give it a while after it appears.
    bool openBoardWithOverviewKey()
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            key(QStringLiteral("XF86LaunchA"));
            if (const auto board = waitForWindow(QStringLiteral("Vorlune Board"), 2000))
                return waitFor([&] { return hasKeyboard(*board); });
        }
        return false;
    }

    bool hasKeyboard(quint32 window) const
    {
        Window focus = None;
        int revert = 0;
        XGetInputFocus(desktop.display(), &focus, &revert);
        return focus == window;
    }
};

// The centre of the chip of desktop `index` of `count` equally wide chips.
QPoint chipCentre(const QRect &strip, int index, int count)
{
    const int padding = 8, spacing = 6;
    const double chip = double(strip.width() - 2 * padding - (count - 1) * spacing) / count;
    return QPoint(strip.left() + padding + int(index * (chip + spacing) + chip / 2), strip.center().y());
}

} // namespace

TEST_F(OverlaysJourney, RestingAtTheTopDropsTheStripAndAClickSwitches)
{
    ASSERT_TRUE(setDesktops(4, 0));
    ASSERT_TRUE(startWith("{}"));
    std::optional<QRect> strip;
    // The pointer watch may still be starting: rest again until the strip answers.
    for (int attempt = 0; attempt < 5 && !strip; ++attempt) {
        mouseMove(QPoint(640, 300));
        moveBy(1, -299); // (641, 1): inside the hover area
        waitFor([&] { return (strip = shown(QStringLiteral("Vorlune desktop strip"))).has_value(); }, 2000);
    }
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->top(), 2);
    EXPECT_NEAR(strip->left() + strip->width() / 2.0, 640, 1);

    clickAt(chipCentre(*strip, 2, 4));
    EXPECT_TRUE(waitFor([&] { return currentDesktop() == 2u; }));
    EXPECT_TRUE(waitForNoWindow(QStringLiteral("Vorlune desktop strip")));
}

TEST_F(OverlaysJourney, DraggingAWindowByItsTitleBarCarriesItToDesktopThree)
{
    ASSERT_TRUE(setDesktops(4, 0));
    ASSERT_TRUE(startWith(R"({"dragToMove.usesBoard": false})"));
    QProcess xmessage;
    xmessage.start(QStringLiteral("xmessage"), {"-geometry", "300x100+300+300", "carry me"});
    ASSERT_TRUE(xmessage.waitForStarted(5000));
    quint32 window = 0;
    ASSERT_TRUE(waitFor([&] {
        window = output({"xdotool", "search", "--class", "xmessage"}).split('\n').first().toUInt();
        return window != 0 && windowGeometry(window).top() > 300; // framed: under its title bar
    }));
    ASSERT_EQ(windowDesktop(window), 0u);

    // Alt held, press on the title bar and drag straight down until the strip
    // opens, so that it opens where the pointer started sideways. The pointer
    // watch may still be starting, or the window manager may not follow at
    // once on a busy machine: let go and try again from where the window is.
    bool offered = false;
    for (int attempt = 0; attempt < 3 && !offered; ++attempt) {
        const QRect client = windowGeometry(window);
        mouseMove(QPoint(client.left() + 100, client.top() - 8));
        output({"xdotool", "keydown", "alt", "mousedown", "1"});
        for (int step = 0; step < 40 && !offered; ++step) {
            moveBy(0, 2);
            offered = waitFor([&] { return shown(QStringLiteral("Vorlune drag strip")).has_value(); }, 150);
        }
        if (!offered)
            offered = waitFor([&] { return shown(QStringLiteral("Vorlune drag strip")).has_value(); }, 3000);
        if (!offered) {
            output({"xdotool", "mouseup", "1", "keyup", "alt"});
            waitFor([&] { return !shown(QStringLiteral("Vorlune drag strip")).has_value(); }, 1000);
        }
    }
    // Two desktops to the right: 80 pixels each.
    for (int step = 0; step < 20 && offered; ++step)
        moveBy(8, 0);
    output({"xdotool", "mouseup", "1", "keyup", "alt"});
    ASSERT_TRUE(offered);

    EXPECT_TRUE(waitFor([&] { return currentDesktop() == 2u; }));
    EXPECT_TRUE(waitFor([&] { return windowDesktop(window) == 2u; }));
    EXPECT_TRUE(vorluneWindows(QStringLiteral("Vorlune drag strip")).isEmpty());
    xmessage.kill();
    xmessage.waitForFinished(3000);
}

TEST_F(OverlaysJourney, TheOverviewKeyOpensTheBoard)
{
    ASSERT_TRUE(setDesktops(4, 0));
    ASSERT_TRUE(startWith(R"({"board.missionControlKey": true})"));
    ASSERT_TRUE(vorluneWindows(QStringLiteral("Vorlune Board")).isEmpty());
    EXPECT_TRUE(openBoardWithOverviewKey());
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitForNoWindow(QStringLiteral("Vorlune Board")));
}

TEST_F(OverlaysJourney, ANameGivenOnTheBoardReachesTheWindowManagerAndGoesAtQuit)
{
    ASSERT_TRUE(setDesktops(4, 0));
    const QStringList before = desktopNames();
    ASSERT_TRUE(startWith(R"({"board.missionControlKey": true})"));
    ASSERT_TRUE(nameSecondDesktopOnTheBoard(QStringLiteral("Mail")));
    EXPECT_TRUE(waitFor([&] { return desktopNames().value(1) == QStringLiteral("Mail"); }))
        << desktopNames().join(", ").toStdString();
    EXPECT_EQ(desktopNames().value(0), before.value(0));

    ASSERT_TRUE(stopVorlune());
    // A window manager that has not published names yet reads as empty names.
    const auto firstFour = [](QStringList names) {
        names.resize(4);
        return names;
    };
    EXPECT_EQ(firstFour(desktopNames()), firstFour(before));
    EXPECT_TRUE(readData(QStringLiteral("desktops.json")).contains("\"Mail\""));
}

TEST_F(OverlaysJourney, NamesLeftByAKilledRunGoBackWhenItStartsAgainWithNamesOff)
{
    ASSERT_TRUE(setDesktops(4, 0));
    const QStringList before = desktopNames();
    ASSERT_TRUE(startWith(R"({"board.missionControlKey": true})"));
    ASSERT_TRUE(nameSecondDesktopOnTheBoard(QStringLiteral("Mail")));
    ASSERT_TRUE(waitFor([&] { return desktopNames().value(1) == QStringLiteral("Mail"); }));
    ASSERT_TRUE(waitFor([&] { return readData(QStringLiteral("desktops.json")).contains("\"Mail\""); }));

    ::kill(pid_t(vorlune()->processId()), SIGKILL);
    ASSERT_TRUE(vorlune()->waitForFinished(10000));
    EXPECT_EQ(desktopNames().value(1), QStringLiteral("Mail"));

    ASSERT_TRUE(startWith(R"({"missionControl.labels": false})"));
    EXPECT_TRUE(waitFor([&] { return desktopNames().value(1) == before.value(1); }))
        << desktopNames().join(", ").toStdString();
}
