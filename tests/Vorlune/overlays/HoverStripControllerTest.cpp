/*
 * Tests the strip of desktops that drops from the top of a screen when the pointer rests there.
 * Pointer positions are fed in by hand, and the replaced schedule hook queues delayed tasks
 * instead of starting timers, so a delay passes only when runPending() is called. The queue
 * therefore shows both whether the controller reacted to a motion and which delay it asked for. A
 * click on a chip goes through to the switching engine of the shared fixture, where the landing is
 * read back.
 */
#include "Vorlune/board/BoardTestSupport.h"
#include "Vorlune/overlays/HoverStripController.h"
#include "Vorlune/overlays/StripClick.h"

#include <QPointer>

using namespace vorlune;
using namespace vorlune::app;
using namespace vorlune::app::test;

namespace {

// A delayed task as the controller asked for it. The QPointer turns null when the context object
// is deleted, so a task whose owner has gone can be told apart.
struct Scheduled {
    double seconds;
    QPointer<QObject> context;
    std::function<void()> task;
};

// One screen 1000 x 800 showing the four desktops of "Main".
class HoverStripControllerTest : public BoardTest {
protected:
    void SetUp() override
    {
        BoardTest::SetUp();
        buildMain(4);
        hover = std::make_unique<HoverStripController>(
            OverlayServices{*settings, state->catalog(), fakes.displays, SwitchActions::of(*state)});
        hover->schedule = [this](double seconds, QObject *context, std::function<void()> task) {
            pending.append({seconds, context, std::move(task)});
        };
        hover->showToast = [this](const QString &text, double) { toasts << text; };
    }
    void TearDown() override
    {
        // Destroyed ahead of the base fixture, whose settings, catalog and displays the controller
        // was built on.
        hover.reset();
        BoardTest::TearDown();
    }

    // Runs what is due, in order; returns the delays that ran.
    QList<double> runPending()
    {
        QList<double> ran;
        // The queue is emptied before anything runs, so a task that schedules another adds it to
        // the next round instead of to the list being walked.
        const QList<Scheduled> due = std::exchange(pending, {});
        for (const Scheduled &item : due) {
            // A task without its context is skipped and its delay left out of the result, as a
            // timer bound to a deleted object would not fire.
            if (item.context) {
                ran << item.seconds;
                item.task();
            }
        }
        return ran;
    }

    // Brings the pointer to rest at the top of the screen and runs what that
    // schedules; tells whether the strip is shown then.
    bool restAtTheTop()
    {
        // On a 1000 x 800 screen the hover area is 160 x 4 from (420, 0), so (500, 1) lies inside
        // it.
        hover->trackPointer(QPoint(500, 1));
        runPending();
        return stripShown();
    }

    // Brings the pointer to the top of the screen; tells whether nothing was scheduled.
    bool theTopIsIgnored()
    {
        hover->trackPointer(QPoint(500, 1));
        return pending.isEmpty();
    }

    // Panels are looked up by the screen's id as text. The result is null for a screen without a
    // strip, which is why stripShown() tests it first.
    StripPanel *strip() const { return hover->panel(QStringLiteral("1")); }
    bool stripShown() const { return strip() && strip()->isVisible(); }

    std::unique_ptr<HoverStripController> hover;
    QList<Scheduled> pending;
    QStringList toasts;
};

} // namespace

TEST(HoverStripGeometryTest, TheHoverAreaIsCentredAtTheTopOfEachScreen)
{
    // The area's left edge is the screen's left plus half of what 160 leaves over: 1000 + (1280 -
    // 160) / 2 is 1560. The last screen lies left of and above the origin, so negative coordinates
    // must carry through: -1920 + (1920 - 160) / 2 is -1040.
    const struct {
        QRect screen;
        QRect area;
    } cases[] = {
        {QRect(0, 0, 1000, 800), QRect(420, 0, 160, 4)},
        {QRect(1000, 0, 1280, 1024), QRect(1560, 0, 160, 4)},
        {QRect(-1920, -200, 1920, 1080), QRect(-1040, -200, 160, 4)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.screen.x());
        EXPECT_EQ(HoverStripController::hoverRect(c.screen), c.area);
    }
}

TEST_F(HoverStripControllerTest, ARestInTheAreaDropsTheStripAndAClickSwitches)
{
    hover->trackPointer(QPoint(500, 1));
    hover->trackPointer(QPoint(501, 2)); // still resting: no second rest begins
    EXPECT_EQ(runPending(), QList<double>{0.25});
    ASSERT_TRUE(stripShown());
    EXPECT_EQ(strip()->view()->desktops().size(), 4);
    EXPECT_EQ(strip()->geometry().top(), 2);
    // The tolerance allows for the half pixel lost when a strip of odd width is placed on whole
    // pixels.
    EXPECT_NEAR(strip()->geometry().left() + strip()->geometry().width() / 2.0, 500, 1);

    // Index 2 is the third desktop, whose space id is 3, the value expected among the landings.
    const QRectF third = strip()->view()->chipRects().at(2);
    click(*strip()->view(), third.center());
    EXPECT_FALSE(stripShown());
    ASSERT_TRUE(waitFor([&] { return !engine->landed.isEmpty(); }));
    EXPECT_EQ(engine->landed, QList<quint64>{3});
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(HoverStripControllerTest, ClickingTheCurrentDesktopShowsNoError)
{
    ASSERT_TRUE(restAtTheTop());
    // Chip 0 is the desktop already shown. The engine reports a landing for it too, and settling
    // afterwards gives a late error toast the chance to appear before the list is checked.
    click(*strip()->view(), strip()->view()->chipRects().at(0).center());
    ASSERT_TRUE(waitFor([&] { return !engine->landed.isEmpty(); }));
    settle();
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(HoverStripControllerTest, LeavingBeforeTheRestEndsShowsNothing)
{
    hover->trackPointer(QPoint(500, 1));
    // The rest is already queued when the pointer leaves, so its task must be dropped or do
    // nothing once it comes due.
    hover->trackPointer(QPoint(500, 300));
    runPending();
    EXPECT_FALSE(stripShown());
}

TEST_F(HoverStripControllerTest, TheStripStaysNearThePointerAndGoesSoonAfterItLeaves)
{
    ASSERT_TRUE(restAtTheTop());
    const QRect frame = strip()->frameGeometry();
    hover->trackPointer(QPoint(frame.left() - 5, frame.bottom() + 5)); // within the margin
    EXPECT_TRUE(pending.isEmpty());
    // Leaving does not hide the strip at once but asks for a delay of 0.3 s, during which the
    // pointer may return.
    hover->trackPointer(QPoint(500, 400));
    EXPECT_EQ(pending.size(), 1);
    EXPECT_DOUBLE_EQ(pending.first().seconds, 0.3);
    // The hide is still queued at this point, so returning has to cancel its effect before
    // runPending() gets to it.
    hover->trackPointer(QPoint(500, frame.center().y())); // back on the strip in time
    runPending();
    EXPECT_TRUE(stripShown());
    hover->trackPointer(QPoint(500, 400));
    runPending();
    EXPECT_FALSE(stripShown());
}

TEST_F(HoverStripControllerTest, BuiltInOnlyReactsOnLaptopPanelsAlone)
{
    settings->setSpaceHoverBuiltInOnly(true);
    EXPECT_TRUE(theTopIsIgnored());
    // The last field marks a built-in panel; the screens of the other tests leave it out.
    // Assigning the list by hand announces nothing, so screensChanged() has to be called.
    ScreenInfo panel{1, QStringLiteral("eDP-1"), QRect(0, 0, 1000, 800), true};
    fakes.displays.screenList = QList<ScreenInfo>{panel};
    hover->screensChanged();
    EXPECT_TRUE(restAtTheTop());
}

TEST_F(HoverStripControllerTest, AScreenThatGoesTakesItsStripAndItsRestAlong)
{
    const ScreenInfo left{1, QStringLiteral("left"), QRect(0, 0, 1000, 800)};
    const ScreenInfo right{2, QStringLiteral("right"), QRect(1000, 0, 1000, 800)};
    fakes.displays.screenList = QList<ScreenInfo>{left, right};
    hover->screensChanged();
    // The right screen's hover area runs from 1000 + (1000 - 160) / 2 = 1420 for 160 pixels, so x
    // 1500 is its middle.
    hover->trackPointer(QPoint(1500, 1));
    runPending();
    ASSERT_TRUE(hover->panel(QStringLiteral("2")) && hover->panel(QStringLiteral("2"))->isVisible());

    // The right screen goes while its strip shows, and again while a rest there runs.
    fakes.displays.screenList = QList<ScreenInfo>{left};
    hover->screensChanged();
    EXPECT_FALSE(hover->panel(QStringLiteral("2")));
    EXPECT_FALSE(hover->isShowing());
    fakes.displays.screenList = QList<ScreenInfo>{left, right};
    hover->screensChanged();
    // This rest is queued while the screen exists and comes due after it has gone; it must not
    // bring a strip up for a screen no longer listed.
    hover->trackPointer(QPoint(1500, 1));
    fakes.displays.screenList = QList<ScreenInfo>{left};
    hover->screensChanged();
    runPending();
    EXPECT_FALSE(hover->isShowing());

    // Where it was, the pointer is on no screen: nothing drops there.
    hover->trackPointer(QPoint(1500, 2));
    EXPECT_TRUE(pending.isEmpty());
    EXPECT_TRUE(restAtTheTop());
}

TEST_F(HoverStripControllerTest, EveryShowingPreparesTheWindowAgain)
{
    QList<quint32> prepared;
    hover->prepareWindow = [&](quint32 window) { prepared << window; };
    // Several rounds are needed to show that the hook runs for each new showing and not just for
    // the first.
    for (int showing = 1; showing <= 3; ++showing) {
        SCOPED_TRACE(showing);
        ASSERT_TRUE(restAtTheTop());
        EXPECT_EQ(prepared.size(), showing);
        // The id is compared with the strip now on screen, so preparing some other window would be
        // noticed.
        EXPECT_EQ(prepared.last(), quint32(strip()->winId()));
        // Back at the top while it shows: the mapped window is left as it is.
        hover->trackPointer(QPoint(520, 1));
        runPending();
        EXPECT_EQ(prepared.size(), showing);
        hover->trackPointer(QPoint(500, 400));
        runPending();
        ASSERT_FALSE(stripShown());
    }
}

TEST_F(HoverStripControllerTest, TurnedOffItIgnoresThePointer)
{
    settings->setSpaceHover(false);
    EXPECT_TRUE(theTopIsIgnored());
}

TEST(BuiltInConnectorTest, LaptopPanelsAreEdpLvdsAndDsi)
{
    // Connector names occur with and without a hyphen before the number, and both forms have to
    // match.
    for (const char *name : {"eDP-1", "eDP1", "LVDS-1", "LVDS1", "DSI-1"})
        EXPECT_TRUE(isBuiltInConnector(QString::fromLatin1(name))) << name;
    // DP-1 is the telling case: it is also the tail of eDP-1, so a match on that part alone would
    // take an external screen for a laptop panel.
    for (const char *name : {"HDMI-1", "DP-1", "VGA-1", "screen", ""})
        EXPECT_FALSE(isBuiltInConnector(QString::fromLatin1(name))) << name;
}
