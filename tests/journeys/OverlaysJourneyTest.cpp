#include "Journey.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <csignal>

#include <X11/Xlib.h>

using namespace vorlune::test;

namespace {

// The overlays: the strip dropped from the top of the screen, carrying a dragged
// window to another desktop, the overview key, and the names the window
// manager shows. xdotool's "mousemove_relative" moves the pointer as a mouse
// does; "mousemove" moves it in absolute coordinates, as remote desktops and
// shared keyboards and mice do, which makes no raw motion.
class OverlaysJourney : public Journey {
protected:
    testing::AssertionResult startWith(const QByteArray &preferences) { return startWithPreferences(preferences); }

    // An xmessage window at (300, 300), framed by the window manager; 0 when it did not come.
    quint32 showXmessage(QProcess &xmessage)
    {
        xmessage.start(QStringLiteral("xmessage"), {"-geometry", "300x100+300+300", "carry me"});
        if (!xmessage.waitForStarted(5000))
            return 0;
        quint32 window = 0;
        waitFor([&] {
            window = output({"xdotool", "search", "--class", "xmessage"}).split('\n').first().toUInt();
            return window != 0 && windowGeometry(window).top() > 300; // framed: under its title bar
        });
        return window != 0 && windowGeometry(window).top() > 300 ? window : 0;
    }

    // Drags the window by its title bar with Alt held until Vorlune offers the
    // desktops in the window titled `offer`, so that it opens where the pointer
    // started sideways; the button and Alt stay down once offered.
    bool startCarrying(quint32 window, const QString &offer)
    {
        return dragTitleBarWithAltUntil(window, [&] { return shown(offer).has_value(); });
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
        if (!openBoard(QStringLiteral("XF86LaunchA")))
            return false;
        const auto board = waitForWindow(QStringLiteral("Vorlune Board"));
        return board && waitFor([&] { return hasKeyboard(*board); });
    }

    // Waits until Vorlune's window titled `title` shows on every desktop, above
    // others and off taskbars and pagers, as xprop reads it.
    testing::AssertionResult carriesOverlayHints(const QString &title) const
    {
        QString hints;
        const bool carried = waitFor([&] {
            const QList<quint32> windows = vorluneWindows(title);
            hints = windows.isEmpty() ? QStringLiteral("no window")
                                      : QString::fromLocal8Bit(output({"xprop", "-id", QString::number(windows.first()),
                                                                       "_NET_WM_DESKTOP", "_NET_WM_STATE"}));
            return hints.contains(QStringLiteral("_NET_WM_DESKTOP(CARDINAL) = 4294967295"))
                   && hints.contains(QStringLiteral("_NET_WM_STATE_ABOVE"))
                   && hints.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR"))
                   && hints.contains(QStringLiteral("_NET_WM_STATE_SKIP_PAGER"));
        });
        if (!carried)
            return testing::AssertionFailure() << hints.toStdString();
        return testing::AssertionSuccess();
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
    const bool dropped = repeatUntil(
        [&] {
            mouseMove(QPoint(640, 300));
            moveBy(1, -299); // (641, 1): inside the hover area
        },
        [&] { return (strip = shown(QStringLiteral("Vorlune desktop strip"))).has_value(); });
    ASSERT_TRUE(dropped && strip);
    // The strip may be seen before it is moved to its place: look again until it is there.
    waitFor([&] {
        const std::optional<QRect> now = shown(QStringLiteral("Vorlune desktop strip"));
        strip = now ? now : strip;
        return now && now->top() == 2 && std::abs(now->left() + now->width() / 2.0 - 640) <= 1;
    });
    EXPECT_EQ(strip->top(), 2);
    EXPECT_NEAR(strip->left() + strip->width() / 2.0, 640, 1);

    clickAt(chipCentre(*strip, 2, 4));
    EXPECT_TRUE(waitFor([&] { return currentDesktop() == 2u; }));
    EXPECT_TRUE(waitForNoWindow(QStringLiteral("Vorlune desktop strip")));
}

TEST_F(OverlaysJourney, TheHoverStripIsOnEveryDesktopAndOffTheTaskbarAtEveryShowing)
{
    ASSERT_TRUE(setDesktops(4, 0));
    ASSERT_TRUE(startWith("{}"));
    const QString title = QStringLiteral("Vorlune desktop strip");
    for (int showing = 1; showing <= 3; ++showing) {
        SCOPED_TRACE(showing);
        // The pointer watch may still be starting: rest again until the strip answers.
        const bool dropped = repeatUntil(
            [&] {
                mouseMove(QPoint(640, 300));
                moveBy(1, -299);
            },
            [&] { return shown(title).has_value(); });
        ASSERT_TRUE(dropped);
        EXPECT_TRUE(carriesOverlayHints(title));
        moveBy(0, 400);
        ASSERT_TRUE(waitForNoWindow(title)) << "the strip stayed after the pointer left";
    }
}

TEST_F(OverlaysJourney, APointerMovedInAbsoluteCoordinatesDropsAndHidesTheStrip)
{
    ASSERT_TRUE(setDesktops(4, 0));
    ASSERT_TRUE(startWith("{}"));
    const auto moveTo = [](int x, int y) {
        output({"xdotool", "mousemove", QString::number(x), QString::number(y)});
    };
    std::optional<QRect> strip;
    // The pointer watch may still be starting: rest again until the strip answers.
    const bool dropped = repeatUntil(
        [&] {
            moveTo(640, 300);
            moveTo(641, 1);
        },
        [&] { return (strip = shown(QStringLiteral("Vorlune desktop strip"))).has_value(); });
    ASSERT_TRUE(dropped && strip) << "the strip did not drop for an absolute pointer";
    moveTo(640, 500);
    EXPECT_TRUE(waitForNoWindow(QStringLiteral("Vorlune desktop strip"))) << "the strip stayed after the pointer left";
}

TEST_F(OverlaysJourney, DraggingAWindowByItsTitleBarCarriesItToDesktopThree)
{
    ASSERT_TRUE(setDesktops(4, 0));
    ASSERT_TRUE(startWith(R"({"dragToMove.usesBoard": false})"));
    QProcess xmessage;
    const quint32 window = showXmessage(xmessage);
    ASSERT_NE(window, 0u);
    ASSERT_EQ(windowDesktop(window), 0u);

    const bool offered = startCarrying(window, QStringLiteral("Vorlune drag strip"));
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

TEST_F(OverlaysJourney, TheDragStripIsOnEveryDesktopAndOffTheTaskbarAtEveryShowing)
{
    ASSERT_TRUE(setDesktops(4, 0));
    ASSERT_TRUE(startWith(R"({"dragToMove.usesBoard": false})"));
    QProcess xmessage;
    const quint32 window = showXmessage(xmessage);
    ASSERT_NE(window, 0u);
    const QString title = QStringLiteral("Vorlune drag strip");
    for (int showing = 1; showing <= 3; ++showing) {
        SCOPED_TRACE(showing);
        const bool offered = startCarrying(window, title);
        const testing::AssertionResult hinted = offered ? carriesOverlayHints(title) : testing::AssertionFailure();
        // Let go where the drag began sideways: the window stays on its desktop.
        output({"xdotool", "mouseup", "1", "keyup", "alt"});
        ASSERT_TRUE(offered);
        EXPECT_TRUE(hinted);
        ASSERT_TRUE(waitForNoWindow(title)) << "the strip stayed after the drop";
        EXPECT_EQ(windowDesktop(window), 0u);
    }
    xmessage.kill();
    xmessage.waitForFinished(3000);
}

TEST_F(OverlaysJourney, AWindowDraggedOntoTheMusicTileLandsOnMusic)
{
    ASSERT_TRUE(setDesktops(4, 0));
    ASSERT_TRUE(startWith("{}"));
    for (const auto &[desktop, name] : {std::pair{"Desktop 2", "Code"}, std::pair{"Desktop 3", "Music"}}) {
        ASSERT_TRUE(pickFromTrayMenu({desktop, "Name"}));
        ASSERT_TRUE(waitForWindow(QStringLiteral("Name ") + desktop));
        type(name);
        key("Return");
        ASSERT_TRUE(waitForNoWindow(QStringLiteral("Name ") + desktop));
    }
    QProcess xmessage;
    const quint32 window = showXmessage(xmessage);
    ASSERT_NE(window, 0u);

    const bool offered = startCarrying(window, QStringLiteral("Vorlune Board"));
    const auto tile = [&](const QString &name) {
        return waitForItem([&](const ScreenItem &item) { return item.role == tileRole && item.name == name; });
    };
    const auto code = offered ? tile("Code") : std::nullopt;
    const auto music = offered ? tile("Music") : std::nullopt;
    // Over Code first, then on to Music, as an absolute pointer moves.
    QPoint at = windowGeometry(window).topLeft() + QPoint(100, -8);
    for (const auto &over : {code, music}) {
        if (!over)
            break;
        const QPoint from = at;
        for (int step = 1; step <= 10; ++step) {
            at = from + (over->rect.center() - from) * step / 10;
            output({"xdotool", "mousemove", QString::number(at.x()), QString::number(at.y())});
        }
    }
    // Let the program see the pointer resting over the tile before the release.
    waitFor([] { return false; }, 1000);
    output({"xdotool", "mouseup", "1", "keyup", "alt"});
    ASSERT_TRUE(offered) << "the drop Board did not open";
    ASSERT_TRUE(code && music) << "no Code or Music tile on the drop Board";

    EXPECT_TRUE(waitFor([&] { return windowDesktop(window) == 2u; }))
        << "the window went to desktop " << windowDesktop(window).value_or(99);
    EXPECT_TRUE(waitFor([&] { return currentDesktop() == 2u; }));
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
    // The unnamed first desktop keeps the window manager's name, or, where it has
    // none (xfwm4 with no names set), shows its label before the named one: never a blank.
    EXPECT_EQ(desktopNames().value(0), before.value(0).isEmpty() ? QStringLiteral("Desktop 1") : before.value(0));

    ASSERT_TRUE(stopVorlune());
    EXPECT_TRUE(waitFor([&] { return bool(namesPutBack(before, {QStringLiteral("Mail")})); }))
        << namesPutBack(before, {QStringLiteral("Mail")}).message();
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
