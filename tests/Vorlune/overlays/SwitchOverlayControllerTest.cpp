/*
 * Exercises the card that names a desktop in the middle of its display after a switch. The fixture
 * opens a catalog over a hand-written snapshot of two displays and replaces the controller's
 * schedule and toast hooks, so hides run only through runHides() and fades are pushed along by
 * setting the animation's time. Ordinary cards come from show(), while showLinked() reports a
 * linked switch in which some display ended up elsewhere. Panels are kept per display and reused,
 * so much of the checking is about old hides and fades leaving newer cards alone. The last test
 * replaces the fixture with a full application state that announces the switch itself.
 */
#include "Vorlune/FakeAppStateTest.h"
#include "core/catalog/CatalogTestSupport.h"
#include "Vorlune/state/AppSettings.h"
#include "Vorlune/state/AppState.h"
#include "Vorlune/overlays/SwitchOverlayController.h"
#include "core/catalog/DesktopCatalog.h"
#include "core/catalog/NameStore.h"
#include "core/spaces/DisplayHelpers.h"
#include "core/spaces/SnapshotSpaceProvider.h"
#include "platform/fake/FakeWindowServer.h"

#include <QApplication>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vorlune;
using namespace vorlune::app;

namespace {

// A hide the controller asked for. The QPointer turns null when the context object is deleted,
// which runHides() takes as a cancelled hide.
struct ScheduledCall {
    double seconds;
    QPointer<QObject> context;
    std::function<void()> task;
};

// The opacity animation running on a panel, if any.
QPropertyAnimation *runningFade(QWidget *panel)
{
    // The state is checked because a stopped animation can remain a child of the panel until it is
    // deleted.
    for (auto *animation : panel->findChildren<QPropertyAnimation *>()) {
        if (animation->state() == QAbstractAnimation::Running)
            return animation;
    }
    return nullptr;
}

void finish(QPropertyAnimation *animation)
{
    // Reaching the total duration makes Qt stop the animation and emit finished() within this
    // call, so whatever follows a fade happens without waiting for real time.
    animation->setCurrentTime(animation->totalDuration());
}

// The catalog's two displays: D1 "Built-in" (S1..S3, wide screen) and D2 "Studio"
// (S11..S13, 700 wide), showing S2 and S12.
class SwitchOverlayControllerTest : public vorlune::testing::CatalogTest {
protected:
    SwitchOverlayControllerTest() : displayHelpers(displays)
    {
        using vorlune::testing::displayWith;
        using vorlune::testing::userSpace;
        // The last argument of displayWith is the id of the space shown, so D1 starts on S2 and D2
        // on S12.
        provider.current = SpaceSnapshot{{displayWith("D1", {userSpace(1), userSpace(2), userSpace(3)}, 2),
                                          displayWith("D2", {userSpace(11), userSpace(12), userSpace(13)}, 12)},
                                         vorlune::testing::testNow};
        displays.monitors = {{1, QStringLiteral("D1"), QStringLiteral("Built-in"), QRect(0, 0, 1440, 900)},
                             {2, QStringLiteral("D2"), QStringLiteral("Studio"), QRect(1440, 0, 700, 500)}};
        displays.pointer = QPoint(10, 10);
        settings = std::make_unique<AppSettings>(dir.filePath(QStringLiteral("preferences.json")));
        // Only S2 gets a name. The others are called by their position on their own display, so
        // S13 reads "Desktop 3", not "Desktop 13".
        storeNames({{QStringLiteral("Mail"), QStringLiteral("S2")}});
        open(DisplayLinkMode::linked);
        controller = std::make_unique<SwitchOverlayController>(*settings, *catalog, displayHelpers);
        controller->schedule = [this](double seconds, QObject *context, std::function<void()> task) {
            scheduled.append({seconds, context, std::move(task)});
        };
        controller->showToast = [this](const QString &text, double seconds) { toasts.append({text, seconds}); };
    }

    ~SwitchOverlayControllerTest() override
    {
        // The controller goes before the catalog and settings it refers to, and events still
        // queued then run while the rest of the fixture exists.
        controller.reset();
        QApplication::processEvents();
    }

    // Runs the pending hides whose card has not been replaced; returns how many ran.
    int runHides()
    {
        // The queue is taken whole before any task runs, so hides scheduled meanwhile wait for the
        // next call.
        const QList<ScheduledCall> due = std::exchange(scheduled, {});
        int ran = 0;
        for (const ScheduledCall &entry : due) {
            if (entry.context) {
                entry.task();
                ++ran;
            }
        }
        return ran;
    }

    SwitchOverlayView viewOn(const QString &uuid) const
    {
        // A panel must already exist for the display, as it does after a card was shown there. A
        // panel without a host gives an empty view.
        const auto *host = controller->panel(uuid)->findChild<SwitchOverlayHost *>();
        return host ? host->view() : SwitchOverlayView{};
    }

    // The order of declaration matters: displayHelpers is built from displays, and the controller
    // from settings and displayHelpers, so each is constructed after what it needs and destroyed
    // before it.
    fake::FakeDisplaySource displays;
    DisplayHelpers displayHelpers;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<SwitchOverlayController> controller;
    QList<ScheduledCall> scheduled;
    QList<std::pair<QString, double>> toasts;
};

TEST_F(SwitchOverlayControllerTest, CardNamesTheDesktopInTheMiddleOfItsScreenThenFadesOut)
{
    settings->setSwitchOverlayDuration(1.5);
    controller->show(desktop("S2"));

    QWidget *panel = controller->panel("D1");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(controller->panel("D2"), nullptr);
    EXPECT_EQ(viewOn("D1"), (SwitchOverlayView{desktop("S2"), {}, std::nullopt}));
    EXPECT_EQ(panel->findChild<SwitchOverlayHost *>()->cardLayout().nameText, "Mail");
    // A card of 760 x 240 centred on 1440 x 900: (1440 - 760) / 2 is 340 and (900 - 240) / 2 is
    // 330.
    EXPECT_EQ(panel->geometry(), QRect(340, 330, 760, 240));
    const Qt::WindowFlags flags = panel->windowFlags();
    // Clicks must pass through the card and keyboard focus must stay with the window in use, so
    // both are checked along with showing without activation.
    EXPECT_TRUE(flags.testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(flags.testFlag(Qt::X11BypassWindowManagerHint)) << "on every desktop";
    EXPECT_TRUE(panel->testAttribute(Qt::WA_ShowWithoutActivating));

    ASSERT_EQ(scheduled.size(), 1);
    EXPECT_DOUBLE_EQ(scheduled[0].seconds, 1.5);
    // Running the hide merely starts a fade of 250 ms towards opacity 0. The panel becomes
    // invisible when that animation ends, not when the hide comes due.
    EXPECT_EQ(runHides(), 1);
    QPropertyAnimation *fade = runningFade(panel);
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->duration(), 250);
    EXPECT_EQ(fade->endValue().toDouble(), 0.0);
    EXPECT_TRUE(panel->isVisible()) << "still visible while it fades";
    finish(fade);
    EXPECT_FALSE(panel->isVisible());

    // A later card on the faded panel fades in from nothing.
    controller->show(desktop("S3"));
    EXPECT_TRUE(panel->isVisible());
    QPropertyAnimation *fadeIn = runningFade(panel);
    ASSERT_NE(fadeIn, nullptr);
    EXPECT_EQ(fadeIn->duration(), 120);
    EXPECT_EQ(fadeIn->endValue().toDouble(), 1.0);
    EXPECT_EQ(viewOn("D1").desktop.displayName(), "Desktop 3");
}

TEST_F(SwitchOverlayControllerTest, ANewerCardIsNeitherHiddenByTheOlderTimerNorByItsFade)
{
    controller->show(desktop("S1"));
    QWidget *panel = controller->panel("D1");
    controller->show(desktop("S2"));
    EXPECT_EQ(controller->panel("D1"), panel) << "one panel per display, reused";
    EXPECT_EQ(viewOn("D1").desktop.displayName(), "Mail");
    // Two hides are queued, one for each show(), but the first has lost its context, so 1 of 2
    // runs. It starts the fade-out that the loop below picks up.
    EXPECT_EQ(runHides(), 1) << "the first card's hide was cancelled";

    // The card's fade-out has just begun, then is half done, when the next card arrives.
    for (const int progress : {0, 125}) {
        SCOPED_TRACE(progress);
        // Guarded pointers are used because either animation may be deleted when it stops or is
        // replaced.
        QPointer<QPropertyAnimation> oldFade = runningFade(panel);
        ASSERT_TRUE(oldFade);
        EXPECT_EQ(oldFade->endValue().toDouble(), 0.0);
        oldFade->setCurrentTime(progress);

        // S1 follows S2 in the first round and S3 follows S1 in the second, so the new card
        // differs from the one it replaces.
        controller->show(desktop(progress ? "S3" : "S1"));
        EXPECT_DOUBLE_EQ(panel->windowOpacity(), 0.0) << "fades in from nothing";
        QPointer<QPropertyAnimation> fadeIn = runningFade(panel);
        ASSERT_TRUE(fadeIn);
        EXPECT_EQ(fadeIn->endValue().toDouble(), 1.0);
        // If the old fade-out is still running it is driven to its end here, which must not hide
        // the newer card. A fade already stopped or deleted has nothing left to run.
        if (oldFade && oldFade->state() == QAbstractAnimation::Running)
            finish(oldFade);
        EXPECT_TRUE(panel->isVisible());
        if (fadeIn && fadeIn->state() == QAbstractAnimation::Running)
            finish(fadeIn);
        EXPECT_DOUBLE_EQ(panel->windowOpacity(), 1.0);
        EXPECT_TRUE(panel->isVisible());
        // Besides proving that the hide was kept, this starts the fade-out that the next round
        // finds as its old fade.
        EXPECT_EQ(runHides(), 1) << "the newer card keeps its own full time";
    }
}

TEST_F(SwitchOverlayControllerTest, HideAllOrdersOutAtOnceAndTheRunningFadeDoesNothingLater)
{
    controller->show(desktop("S2"));
    QWidget *panel = controller->panel("D1");
    runHides();
    QPointer<QPropertyAnimation> fade = runningFade(panel);
    ASSERT_TRUE(fade);
    // Read beforehand to show that hideAll() raises the display's count by exactly one.
    const int before = controller->generation("D1");

    controller->hideAll();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(controller->generation("D1"), before + 1);

    // The new card comes up before the old fade is driven to its end, so a fade still tied to
    // hiding the panel would take this card down.
    controller->show(desktop("S1"));
    if (fade && fade->state() == QAbstractAnimation::Running)
        finish(fade);
    QApplication::processEvents();
    EXPECT_TRUE(panel->isVisible());
}

TEST_F(SwitchOverlayControllerTest, CardsOffShowNothingAndTheUnsettledNoteBecomesAToast)
{
    settings->setSwitchOverlay(false);
    controller->show(desktop("S2"));
    EXPECT_EQ(controller->panel("D1"), nullptr);
    EXPECT_TRUE(scheduled.isEmpty());

    // An entry holds the display, the space wanted and the space it shows. D1 shows the 1 it was
    // meant to, while D2 was meant for 11 and shows 13, its third space, so the note speaks of
    // Desktop 3.
    const QList<SwitchSettle::Entry> entries{{DisplayId{"D1"}, SpaceId{1}, SpaceId{1}},
                                             {DisplayId{"D2"}, SpaceId{11}, SpaceId{13}}};
    controller->showLinked(desktop("S1"), entries);
    EXPECT_EQ(controller->panel("D1"), nullptr);
    EXPECT_EQ(controller->panel("D2"), nullptr);
    EXPECT_EQ(toasts, (QList<std::pair<QString, double>>{{"Studio left for Desktop 3", 4.0}}));
}

TEST_F(SwitchOverlayControllerTest, LinkedDesktopGetsACardOnEveryDisplayWithLandedMarks)
{
    const auto key = catalog->links().link(desktop("S2"), QStringLiteral("S12"), QStringLiteral("D2"));
    // The result can be empty, so it is checked before the lookup below dereferences it.
    ASSERT_TRUE(key);
    const Desktop linked = *catalog->desktopForKey(*key);

    controller->show(linked);
    // Both marks are true because the snapshot shows S2 and S12, the two spaces just linked.
    const QList<DisplayMark> marks{{"Built-in", true}, {"Studio", true}};
    for (const QString &uuid : {QStringLiteral("D1"), QStringLiteral("D2")}) {
        SCOPED_TRACE(uuid.toStdString());
        ASSERT_NE(controller->panel(uuid), nullptr);
        EXPECT_TRUE(controller->panel(uuid)->isVisible());
        EXPECT_EQ(viewOn(uuid), (SwitchOverlayView{linked, marks, std::nullopt}));
    }
    // The full width of 760 does not fit on 700, so the card takes 630. That leaves 35 on each
    // side, and half its height of 240 is taken from the vertical centre at 250.
    EXPECT_EQ(controller->panel("D2")->geometry(), QRect(1440 + 35, 250 - 120, 630, 240)) << "90 % of a narrow screen";
}

TEST_F(SwitchOverlayControllerTest, UnsettledLinkedSwitchMarksTheStrayDisplayAndSaysWhereItWent)
{
    const QList<SwitchSettle::Entry> settled{{DisplayId{"D1"}, SpaceId{2}, SpaceId{2}},
                                             {DisplayId{"D2"}, SpaceId{12}, SpaceId{12}}};
    controller->showLinked(desktop("S2"), settled);
    EXPECT_EQ(controller->panel("D1"), nullptr) << "a switch that settled everywhere gets no card here";

    const QList<SwitchSettle::Entry> entries{{DisplayId{"D1"}, SpaceId{2}, SpaceId{2}},
                                             {DisplayId{"D2"}, SpaceId{12}, SpaceId{13}}};
    controller->showLinked(desktop("S2"), entries);
    // Both displays carry the same view, so the note about Studio can also be read on the display
    // that did switch.
    const SwitchOverlayView expected{desktop("S2"), {{"Built-in", true}, {"Studio", false}},
                                     QStringLiteral("Studio left for Desktop 3")};
    EXPECT_EQ(viewOn("D1"), expected);
    EXPECT_EQ(viewOn("D2"), expected);
    ASSERT_EQ(scheduled.size(), 2);
    EXPECT_DOUBLE_EQ(scheduled[0].seconds, 3.0) << "at least 3 s with a 1 s preference";
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(SwitchOverlayControllerTest, NoteNamesTheDisplayAndWhatItShows)
{
    struct Case {
        SwitchSettle::Entry entry;
        QString note;
    };
    // The lower-case "d1" still finds the first display, so ids are matched without regard to
    // case. An entry with no space, or with an unknown display and space, falls back to general
    // words instead of leaving a gap in the note.
    const QList<Case> cases{
        {{DisplayId{"D2"}, SpaceId{12}, SpaceId{13}}, "Studio left for Desktop 3"},
        {{DisplayId{"d1"}, SpaceId{1}, SpaceId{2}}, "Built-in left for Mail"},
        {{DisplayId{"D2"}, SpaceId{12}, std::nullopt}, "Studio left for another desktop"},
        {{DisplayId{"D9"}, SpaceId{12}, SpaceId{99}}, "display left for another desktop"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.note.toStdString());
        EXPECT_EQ(controller->leftNote(c.entry), c.note);
    }
    // Both entries concern D2, and each still adds its own sentence, joined by a full stop and a
    // space.
    QList<SwitchSettle::Entry> two{cases[0].entry, cases[2].entry};
    controller->showLinked(desktop("S2"), two);
    EXPECT_EQ(viewOn("D2").note, "Studio left for Desktop 3. Studio left for another desktop");
}

TEST_F(SwitchOverlayControllerTest, VoicePanelKeepsOrdinaryCardsAwayButNotTheUnsettledOne)
{
    bool voicePanelVisible = true;
    // The hook reads the local flag through a reference, so flipping it further down changes the
    // answer without installing a new hook.
    controller->shouldSuppress = [&] { return voicePanelVisible; };
    controller->show(desktop("S2"));
    EXPECT_EQ(controller->panel("D1"), nullptr);

    // D1 was meant for space 2 but shows 3. Such a card carries news the user would otherwise
    // miss, so it is shown while ordinary ones are held back.
    controller->showLinked(desktop("S2"), {{DisplayId{"D1"}, SpaceId{2}, SpaceId{3}}});
    ASSERT_NE(controller->panel("D1"), nullptr);
    EXPECT_TRUE(controller->panel("D1")->isVisible());

    voicePanelVisible = false;
    controller->show(desktop("S1"));
    EXPECT_EQ(viewOn("D1").desktop.displayName(), "Desktop 1");
}

TEST_F(SwitchOverlayControllerTest, UnusableDurationsHideAtOnceInsteadOfNever)
{
    settings->setSwitchOverlayDuration(-2);
    controller->show(desktop("S2"));
    // NaN needs a case of its own: it compares false with every number, so a plain lower bound
    // that deals with -2 could let it through to the timer.
    settings->setSwitchOverlayDuration(std::nan(""));
    controller->show(desktop("S1"));
    // The second card replaces the first, but nothing has run the queue, so both requested delays
    // can still be read.
    ASSERT_EQ(scheduled.size(), 2);
    EXPECT_EQ(scheduled[0].seconds, 0.0);
    EXPECT_EQ(scheduled[1].seconds, 0.0);
}

TEST(SwitchOverlayWiringTest, ADesktopChangeAnnouncedByTheStateBringsUpTheCardOnItsDisplay)
{
    using fake::FakeWindowServer;
    QTemporaryDir dir;
    vorlune::test::FakeAppEnvironment fakes(dir.path());
    AppSettings settings(dir.filePath(QStringLiteral("preferences.json")));
    AppState state(settings, fakes.quietEnvironment());

    // Declared after state and so destroyed first, while the catalog and display helpers it refers
    // to still exist.
    auto controller = std::make_unique<SwitchOverlayController>(settings, state.catalog(), state.displayHelpers());
    // Hides are discarded, so the card stays up for the checks.
    controller->schedule = [](double, QObject *, std::function<void()>) {};
    state.onDesktopSwitched = [&controller](const Desktop &desktop) { controller->show(desktop); };
    // The first refresh sets the baseline: with no earlier state to compare with, it must not be
    // taken for a switch and bring up a card.
    state.catalog().refresh();
    EXPECT_EQ(controller->panel(FakeWindowServer::displayB), nullptr);

    // The change is made on the fake server and noticed by the refresh that follows. That refresh
    // announces it through onDesktopSwitched before it returns, so the panel can be looked up
    // straight away.
    fakes.server->setCurrentSpace(FakeWindowServer::displayB, 103);
    state.catalog().refresh();
    QWidget *panel = controller->panel(FakeWindowServer::displayB);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->findChild<SwitchOverlayHost *>()->view().desktop.displayName(), "Desktop 3");
    // Half the card's width of 760 is 380, which puts its centre at x 1500.
    EXPECT_EQ(panel->x(), 1500 - 380) << "centred on the display that changed";
}

} // namespace
