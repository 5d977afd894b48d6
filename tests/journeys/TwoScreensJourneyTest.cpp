#include "Journey.h"

#include "support/SplitScreen.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <X11/Xlib.h>

using namespace vorlune::test;

namespace {

// Two monitors side by side, made of the test desktop's one screen before the
// program starts: every surface that belongs to a screen shows on the right one.
// xdotool's "mousemove" warps the pointer, which XInput2 does not report as
// movement; "mousemove_relative" moves it as a mouse does, so the overlays see it.
class TwoScreensJourney : public Journey {
protected:
    void SetUp() override
    {
        Journey::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // xfwm4 keeps every window on the monitor holding the test display's one
        // output: it sees no monitor without an output of its own.
        if (windowManagerName() == "xfwm4")
            GTEST_SKIP() << "xfwm4 sees no monitor without an output";
        split = std::make_unique<SplitScreen>();
        ASSERT_TRUE(split->isSplit()) << "xrandr could not split the screen into two monitors";
        ASSERT_TRUE(split->letWindowManagerRead());
    }

    void TearDown() override
    {
        Journey::TearDown();
        split.reset();
    }

    // The frames of the Board's windows, left to right.
    QList<QRect> boards() const
    {
        QList<QRect> frames;
        for (const quint32 window : vorluneWindows(QStringLiteral("Vorlune Board")))
            frames.append(windowGeometry(window));
        std::sort(frames.begin(), frames.end(), [](const QRect &a, const QRect &b) { return a.x() < b.x(); });
        return frames;
    }

    static std::string describe(const QList<QRect> &frames)
    {
        QStringList text;
        for (const QRect &frame : frames)
            text.append(QStringLiteral("%1x%2+%3+%4").arg(frame.width()).arg(frame.height()).arg(frame.x()).arg(frame.y()));
        return text.join(QStringLiteral(", ")).toStdString();
    }

    bool boardsCover(const QList<QRect> &screens) const
    {
        return waitFor([&] { return boards() == screens; });
    }

    // Opens the Board with its shortcut and waits for its tiles.
    testing::AssertionResult openBoard()
    {
        if (auto opened = Journey::openBoard(); !opened)
            return opened;
        if (!waitFor([&] { return !tilesOn(split->left()).isEmpty(); }))
            return testing::AssertionFailure() << "the Board shows no tiles";
        return testing::AssertionSuccess();
    }

    // Starts over `count` desktops and opens the Board from the right screen, the
    // pointer there; succeeds once a Board window covers each screen.
    testing::AssertionResult openBoardFromTheRight(int count)
    {
        if (auto started = startOnDesktops(count, 0); !started)
            return started;
        mouseMove(split->right().center());
        if (auto opened = openBoard(); !opened)
            return opened;
        if (!boardsCover({split->left(), split->right()}))
            return testing::AssertionFailure() << "the Board's windows: " << describe(boards());
        return testing::AssertionSuccess();
    }

    // The window holding the keyboard, when it is one of the Board's.
    std::optional<QRect> boardWithKeyboard() const
    {
        Window focus = None;
        int revert = 0;
        XGetInputFocus(desktop.display(), &focus, &revert);
        for (const quint32 window : vorluneWindows(QStringLiteral("Vorlune Board"))) {
            if (window == focus)
                return windowGeometry(window);
        }
        return std::nullopt;
    }

    // The Board's tiles on one screen, by the names they show.
    QList<ScreenItem> tilesOn(const QRect &screen) const
    {
        QList<ScreenItem> tiles;
        for (const ScreenItem &item : screenItems()) {
            if (item.role == tileRole && screen.contains(item.rect.center()))
                tiles.append(item);
        }
        return tiles;
    }

    // Whether the Board's search on one screen shows `text`.
    bool searchShows(const QRect &screen, const QString &text, int timeoutMs = 10'000) const
    {
        return waitForItem([&](const ScreenItem &item) {
                   return item.role == "label" && item.name == text && screen.contains(item.rect.center());
               }, timeoutMs)
            .has_value();
    }

    int tileWidthOn(const QRect &screen) const
    {
        const QList<ScreenItem> tiles = tilesOn(screen);
        return tiles.isEmpty() ? 0 : tiles.first().rect.width();
    }

    // Where a window drawn over everything, outside the window manager, stands while it shows.
    std::optional<QRect> overlayFrame(const QString &title) const
    {
        const auto window = overlay(title);
        return window ? std::optional<QRect>(windowGeometry(*window)) : std::nullopt;
    }

    // Where each window titled `title` drawn outside the window manager stands while it shows.
    QList<QRect> overlayFrames(const QString &title) const
    {
        QList<QRect> frames;
        const QByteArray found = output({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"});
        for (const QByteArray &line : found.split('\n')) {
            if (!line.trimmed().isEmpty())
                frames.append(windowGeometry(line.trimmed().toUInt()));
        }
        return frames;
    }

    // Drags a window that starts at `at` by its title bar with Alt held and gives
    // where the drag strip showed; none when it did not.
    std::optional<QRect> dragStripFor(QPoint at)
    {
        QProcess xmessage;
        xmessage.start(QStringLiteral("xmessage"),
                       {"-geometry", QStringLiteral("300x100+%1+%2").arg(at.x()).arg(at.y()), "carry me"});
        if (!xmessage.waitForStarted(5000))
            return std::nullopt;
        quint32 window = 0;
        const bool framed = waitFor([&] {
            window = output({"xdotool", "search", "--class", "xmessage"}).split('\n').first().toUInt();
            return window != 0 && windowGeometry(window).top() > at.y(); // framed: under its title bar
        });
        std::optional<QRect> strip;
        if (framed) {
            dragTitleBarWithAltUntil(window, [&] {
                return (strip = overlayFrame(QStringLiteral("Vorlune drag strip"))).has_value();
            });
            output({"xdotool", "mouseup", "1", "keyup", "alt"});
        }
        xmessage.kill();
        xmessage.waitForFinished(3000);
        return strip;
    }

    std::unique_ptr<SplitScreen> split;
};

} // namespace

TEST_F(TwoScreensJourney, TheBoardCoversBothScreensAndTakesKeysOnThePointersScreen)
{
    ASSERT_TRUE(startOnDesktops(4, 0));
    mouseMove(split->right().center());
    ASSERT_TRUE(openBoard());
    EXPECT_TRUE(boardsCover({split->left(), split->right()})) << "the Board's windows: " << describe(boards());
    ASSERT_TRUE(waitFor([&] { return boardWithKeyboard() == split->right(); }))
        << "the keyboard is not on the right screen's Board";

    // Typing goes to the search of the screen with the pointer; a digit switches.
    type(QStringLiteral("d"));
    EXPECT_TRUE(searchShows(split->right(), QStringLiteral("d"))) << "the right screen's Board did not take the typing";
    // Read once the typing has landed on the right screen.
    EXPECT_FALSE(searchShows(split->left(), QStringLiteral("d"), 0));
    key(QStringLiteral("BackSpace 3"));
    EXPECT_TRUE(waitFor([&] { return currentDesktop() == 2u; })) << "3 did not switch";
    EXPECT_TRUE(waitForNoWindow(QStringLiteral("Vorlune Board")));
}

TEST_F(TwoScreensJourney, AppearanceSetForTheRightScreenChangesOnlyItsBoard)
{
    ASSERT_TRUE(openBoardFromTheRight(3));
    const int leftWidth = tileWidthOn(split->left());
    const int rightWidth = tileWidthOn(split->right());
    ASSERT_GT(leftWidth, 0);
    ASSERT_EQ(rightWidth, leftWidth);

    // The gear of the right screen's Board, then the smallest tile size.
    const auto gear = waitForItem([&](const ScreenItem &item) {
        return item.name == "Board settings" && split->right().contains(item.rect.center());
    });
    ASSERT_TRUE(gear) << "no settings gear on the right screen";
    clickAt(gear->rect.center());
    std::optional<QRect> popover;
    ASSERT_TRUE(waitFor([&] { return (popover = overlayFrame(QStringLiteral("Vorlune Board settings"))).has_value(); }))
        << "the gear did not open the Board settings";
    EXPECT_TRUE(split->right().contains(*popover)) << "the Board settings show at " << popover->x();
    // The tile size comes first: Tab reaches it, Home takes it to its smallest.
    key(QStringLiteral("Tab Home"));
    EXPECT_TRUE(waitFor([&] { return tileWidthOn(split->right()) < rightWidth; }))
        << "the right screen's tiles stayed " << tileWidthOn(split->right()) << " wide";
    EXPECT_EQ(tileWidthOn(split->left()), leftWidth);
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitFor([&] {
        const QJsonValue own = preferences().value(QStringLiteral("board.perDisplay"));
        // Stored as an object, or as its JSON text.
        const QJsonObject screens = own.isString() ? QJsonDocument::fromJson(own.toString().toUtf8()).object()
                                                   : own.toObject();
        return screens.size() == 1;
    })) << "the preferences keep no values for the right screen alone";
}

TEST_F(TwoScreensJourney, TheHoverStripDropsOnTheRightScreenOnly)
{
    ASSERT_TRUE(setDesktops(4, 0));
    ASSERT_TRUE(startWithPreferences("{}"));
    const QPoint top(split->right().center().x(), 1);
    std::optional<QRect> strip;
    // The pointer watch may still be starting: rest again until the strip answers.
    const bool dropped = repeatUntil(
        [&] {
            mouseMove(top + QPoint(0, 300));
            moveBy(1, -300);
        },
        [&] { return (strip = overlayFrame(QStringLiteral("Vorlune desktop strip"))).has_value(); });
    ASSERT_TRUE(dropped && strip) << "no strip at the top of the right screen";
    EXPECT_TRUE(split->right().contains(*strip));
    EXPECT_NEAR(strip->center().x(), split->right().center().x(), 2);

    // Away and back at the top of the left screen: the strip follows the pointer there.
    moveBy(0, 300);
    ASSERT_TRUE(waitFor([&] { return !overlayFrame(QStringLiteral("Vorlune desktop strip")).has_value(); }));
    mouseMove(QPoint(split->left().center().x(), 301));
    moveBy(1, -300);
    ASSERT_TRUE(waitFor([&] { return (strip = overlayFrame(QStringLiteral("Vorlune desktop strip"))).has_value(); }));
    EXPECT_TRUE(split->left().contains(*strip));
}

TEST_F(TwoScreensJourney, TheNameCardAndAToastShowOnThePointersScreen)
{
    ASSERT_TRUE(startOnDesktops(4, 0));
    mouseMove(split->right().center());

    // Another program switches: the card shows on the screen with the pointer.
    ASSERT_TRUE(switchTo(1));
    std::optional<QRect> card;
    ASSERT_TRUE(waitFor([&] { return (card = overlayFrame(nameCardTitle)).has_value(); }))
        << "no name card after the switch";
    EXPECT_TRUE(split->right().contains(card->center())) << "the card shows at " << card->x();

    // Deleting the last desktop from the Board reports in a toast.
    ASSERT_TRUE(openBoard());
    ASSERT_TRUE(waitFor([&] { return boardWithKeyboard() == split->right(); }));
    key(QStringLiteral("Right ctrl+BackSpace"));
    const auto confirm = waitForItemNamed(QStringLiteral("Delete Desktop"), QStringLiteral("push button"));
    ASSERT_TRUE(confirm) << "no confirmation";
    EXPECT_TRUE(split->right().contains(confirm->rect.center())) << "the confirmation is not on the right screen";
    // The program tells where its button stands, which is where the user sees it.
    clickAt(confirm->rect.center());
    ASSERT_TRUE(waitFor([&] { return numberOfDesktops() == 3u; }, 30'000)) << "the desktop was not deleted";
    const auto toast = waitForItem([](const ScreenItem &item) { return item.name.contains("was deleted"); });
    ASSERT_TRUE(toast) << "no toast told of the deletion";
    EXPECT_TRUE(split->right().contains(toast->rect.center())) << "the toast shows at " << toast->rect.x();
}

TEST_F(TwoScreensJourney, AWindowDraggedOnTheRightScreenGetsTheStripThere)
{
    ASSERT_TRUE(setDesktops(4, 0));
    ASSERT_TRUE(startWithPreferences(R"({"dragToMove.usesBoard": false})"));
    const std::optional<QRect> strip = dragStripFor(split->right().topLeft() + QPoint(100, 300));
    ASSERT_TRUE(strip) << "no strip during the drag";
    EXPECT_TRUE(split->right().contains(*strip)) << "the strip shows at " << strip->x();
}

// The tour card sits centred at the top of the screen under the pointer, wholly
// on it, and is placed again when the monitors change.
TEST_F(TwoScreensJourney, TheTourCardSitsOnThePointersScreenAndMovesWhenTheMonitorsChange)
{
    ASSERT_TRUE(setDesktops(3, 0));
    mouseMove(split->right().center());
    ASSERT_TRUE(startWithPreferences(R"({"tour.completed": false, "tour.step": 1})"));
    const auto card = waitForWindow(QStringLiteral("Vorlune tour"));
    ASSERT_TRUE(card) << "no tour card";
    const auto centredOn = [&](const QRect &screen) {
        return waitFor([&] {
            const QRect frame = windowGeometry(*card);
            return screen.contains(frame) && std::abs(frame.center().x() - screen.center().x()) <= 2;
        });
    };
    EXPECT_TRUE(centredOn(split->right())) << "the card is at " << describe({windowGeometry(*card)});

    ASSERT_TRUE(split->removeRight());
    EXPECT_TRUE(centredOn(split->left())) << "the card is at " << describe({windowGeometry(*card)});
}

TEST_F(TwoScreensJourney, AMonitorRemovedWhileTheBoardIsOpenTakesItsSurfaceAlong)
{
    ASSERT_TRUE(openBoardFromTheRight(3));

    ASSERT_TRUE(split->removeRight());
    // Some window managers (icewm) then spread the full-screen window left over
    // the whole screen, which no monitor covers the right half of any more.
    EXPECT_TRUE(waitFor([&] {
        const QList<QRect> frames = boards();
        return frames.size() == 1 && frames[0].contains(split->left());
    })) << "the Board's windows: " << describe(boards());
    EXPECT_EQ(vorlune()->state(), QProcess::Running);

    // The Board on the screen that stays still takes keys.
    ASSERT_TRUE(waitFor([&] { return boardWithKeyboard().has_value(); }))
        << "the keyboard did not move to the left screen's Board";
    type(QStringLiteral("d"));
    EXPECT_TRUE(searchShows(split->left(), QStringLiteral("d"))) << "the left screen's Board did not take the typing";
    key(QStringLiteral("BackSpace 2"));
    EXPECT_TRUE(waitFor([&] { return currentDesktop() == 1u; }));
    EXPECT_TRUE(waitForNoWindow(QStringLiteral("Vorlune Board")));
    EXPECT_EQ(vorlune()->state(), QProcess::Running);
}

TEST_F(TwoScreensJourney, AMonitorTakenAwayClosesItsBoardAndLaterSurfacesShowOnTheOneLeft)
{
    ASSERT_TRUE(setDesktops(4, 0));
    ASSERT_TRUE(startWithPreferences(R"({"dragToMove.usesBoard": false})"));
    mouseMove(split->right().center());
    ASSERT_TRUE(openBoard());
    ASSERT_TRUE(boardsCover({split->left(), split->right()})) << "the Board's windows: " << describe(boards());

    // `xrandr --delmonitor` alone, as a user types it. One Board window is left;
    // icewm spreads it over the whole screen, where no monitor covers the right half.
    const auto oneBoardOnTheLeft = [&] {
        return waitFor([&] {
            const QList<QRect> frames = boards();
            return frames.size() == 1 && frames[0].contains(split->left());
        });
    };
    ASSERT_TRUE(split->removeRight());
    EXPECT_TRUE(oneBoardOnTheLeft()) << "the Board's windows: " << describe(boards());
    ASSERT_TRUE(waitFor([&] { return boardWithKeyboard().has_value(); }));
    key(QStringLiteral("Escape"));
    ASSERT_TRUE(waitForNoWindow(QStringLiteral("Vorlune Board")));

    // The pointer where the right monitor was, on none now: the Board opens once.
    const QPoint gone = split->right().center();
    mouseMove(gone);
    ASSERT_TRUE(openBoard());
    EXPECT_TRUE(oneBoardOnTheLeft()) << "the Board's windows: " << describe(boards());
    ASSERT_TRUE(waitFor([&] { return boardWithKeyboard().has_value(); }));
    key(QStringLiteral("Escape"));
    ASSERT_TRUE(waitForNoWindow(QStringLiteral("Vorlune Board")));

    // A switch made there shows its card on the monitor left.
    ASSERT_TRUE(switchTo(1));
    std::optional<QRect> card;
    ASSERT_TRUE(waitFor([&] { return (card = overlayFrame(nameCardTitle)).has_value(); }))
        << "no name card after the switch";
    EXPECT_TRUE(split->left().contains(card->center())) << "the card shows at " << card->x();

    // A rest at the top where the right monitor was drops no strip; one on the left does.
    const QString hoverStrip = QStringLiteral("Vorlune desktop strip");
    mouseMove(QPoint(gone.x(), 301));
    moveBy(1, -300);
    EXPECT_FALSE(waitFor([&] { return !overlayFrames(hoverStrip).isEmpty(); }, 3000))
        << "a strip dropped on no monitor: " << describe(overlayFrames(hoverStrip));
    mouseMove(QPoint(split->left().center().x(), 301));
    moveBy(1, -300);
    ASSERT_TRUE(waitFor([&] { return !overlayFrames(hoverStrip).isEmpty(); })) << "no strip on the left";
    for (const QRect &strip : overlayFrames(hoverStrip))
        EXPECT_TRUE(split->left().contains(strip)) << "a strip shows at " << describe({strip});
    moveBy(0, 300);
    ASSERT_TRUE(waitFor([&] { return overlayFrames(hoverStrip).isEmpty(); }));

    // A window dragged where the right monitor was gets the strip on the monitor left.
    const std::optional<QRect> dragStrip = dragStripFor(split->right().topLeft() + QPoint(100, 300));
    ASSERT_TRUE(dragStrip) << "no strip during the drag";
    EXPECT_TRUE(split->left().contains(*dragStrip)) << "the strip shows at " << dragStrip->x();

    // Plugged in again, the monitor has its Board again.
    ASSERT_TRUE(split->addRight());
    ASSERT_TRUE(split->letWindowManagerRead());
    mouseMove(split->right().center());
    ASSERT_TRUE(openBoard());
    EXPECT_TRUE(boardsCover({split->left(), split->right()})) << "the Board's windows: " << describe(boards());
    EXPECT_EQ(vorlune()->state(), QProcess::Running);
}
