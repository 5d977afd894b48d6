/*
 * Runs the guided tour against fake desktops, a fake capability probe and a manual clock. Events
 * such as the Board opening, a desktop being renamed or a click on Skip reach the controller,
 * which moves its progress, saves the step number in the settings and updates the model that the
 * card shows. Progress can run ahead of the model: a completed step is saved at once, while the
 * card still shows its tick until the clock moves on. Tests therefore check progress, model and
 * settings separately, and call build() before they use the controller.
 */
#include "Vorlune/FakeAppStateTest.h"

#include "Vorlune/state/ShortcutNames.h"
#include "Vorlune/state/StoredShortcuts.h"
#include "Vorlune/tour/TourController.h"
#include "Vorlune/tour/TourPanel.h"
#include "Vorlune/tour/TourPanelView.h"
#include "core/catalog/DesktopCatalog.h"
#include "core/spaces/Permissions.h"
#include "core/tour/TourCopy.h"
#include "platform/fake/FakeCapabilityProbe.h"
#include "platform/fake/ManualClock.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QScreen>
#include <X11/keysym.h>

namespace vorlune::app::test {
namespace {

using Kind = TourPanelModel::Phase::Kind;
using vorlune::fake::FakeWindowServer;

// Holds one controller and everything it is built on. The settings outlive a call to build(), so a
// test can save a step first and then see what a newly built controller makes of it.
class TourControllerTest : public vorlune::test::FakeAppStateTest {
protected:
    void build(int desktops = 3)
    {
        // The old controller was built on the catalog and provider of the state replaced below, so
        // it has to go first.
        tour.reset();
        fakes.useOneDisplay(desktops);
        state = std::make_unique<AppState>(*settings, fakes.quietEnvironment());
        tour = std::make_unique<TourController>(
            TourController::Services{*settings, state->catalog(), state->provider(), permissions}, clock);
        // The controller asks this flag whether the Board is up. boardShown() and boardClosed()
        // only report the event, so a test that needs both sets the flag as well.
        tour->isBoardVisible = [this] { return boardVisible; };
    }

    void TearDown() override
    {
        // Dropped before the base fixture is torn down, while the state it was built on is still
        // there.
        tour.reset();
        FakeAppStateTest::TearDown();
    }

    // Resumes a tour saved at `step`, as a launch does.
    void startAt(TourStep step)
    {
        settings->setTourStep(tourStepNumber(step));
        tour->resumeIfInterrupted();
        // A fatal assertion leaves only this helper, not the calling test, which goes on after the
        // failure is recorded.
        ASSERT_EQ(tour->progress().step, step);
    }

    // Starts a first tour with its card shown; the screen's free area, empty
    // without a screen.
    QRect startOnScreen()
    {
        build();
        tour->startAfterOnboarding();
        // Lets the pending show and layout events run, so that the card has its real geometry when
        // a caller reads it.
        QCoreApplication::processEvents();
        const QScreen *screen = QGuiApplication::primaryScreen();
        return screen ? screen->availableGeometry() : QRect();
    }

    Kind phase() const { return tour->model().phase().kind; }
    // The catalog knows a desktop by the fake server's uuid, so tests turn their small ids into
    // that key.
    QString key(quint64 id) const { return FakeWindowServer::spaceUuid(id); }

    fake::FakeCapabilityProbe probe;
    // Built on probe, which must stay declared above it; a test changes the probe's flags to grant
    // or withhold a capability.
    Permissions permissions{probe};
    std::shared_ptr<fake::ManualClock> clock = std::make_shared<fake::ManualClock>();
    // Declared after the clock and permissions it uses, so it is destroyed before them.
    std::unique_ptr<TourController> tour;
    bool boardVisible = false;
};

TEST_F(TourControllerTest, DoneInTheWelcomeWindowStartsAFirstTourAtStepOne)
{
    build();
    tour->startAfterOnboarding();
    EXPECT_TRUE(tour->isRunning());
    EXPECT_EQ(tour->model().step(), TourStep::openBoard);
    // Saved steps count from 1, and 0 means that no tour is under way.
    EXPECT_EQ(settings->tourStep(), 1);
    EXPECT_FALSE(settings->tourCompleted());
    ASSERT_NE(tour->panel(), nullptr);
    EXPECT_TRUE(tour->panel()->isVisible());
}

TEST_F(TourControllerTest, DoneInTheWelcomeWindowStartsNoTourWhenOneIsUnderWayOrWasCompleted)
{
    build();
    // A saved step means an interrupted tour, which is left for resumeIfInterrupted() rather than
    // started over.
    settings->setTourStep(3);
    tour->startAfterOnboarding();
    EXPECT_FALSE(tour->isRunning());
    // The step goes back to 0 so that the completed flag alone is what holds the tour back.
    settings->setTourStep(0);
    settings->setTourCompleted(true);
    tour->startAfterOnboarding();
    EXPECT_FALSE(tour->isRunning());
    EXPECT_EQ(tour->panel(), nullptr);
}

TEST_F(TourControllerTest, ALaunchResumesTheSavedStepWithNothingSkipped)
{
    for (const auto &[saved, step] : QList<std::pair<qint64, TourStep>>{{3, TourStep::nameDesktop}, {6, TourStep::done}}) {
        SCOPED_TRACE(saved);
        build();
        // Set to show that resuming goes by the saved step and ignores the completed flag.
        settings->setTourCompleted(true);
        settings->setTourStep(saved);
        tour->resumeIfInterrupted();
        EXPECT_TRUE(tour->isRunning());
        EXPECT_EQ(tour->progress().step, step);
        EXPECT_TRUE(tour->progress().skipped.empty());
        EXPECT_EQ(settings->tourStep(), saved);
    }
    build();
    settings->setTourStep(0);
    tour->resumeIfInterrupted();
    EXPECT_FALSE(tour->isRunning());
}

TEST_F(TourControllerTest, OpeningTheBoardTicksStepOneInTheCompactCardThenShowsStepTwo)
{
    build();
    tour->startAfterOnboarding();
    boardVisible = true;
    tour->boardShown();
    EXPECT_TRUE(tour->model().compact());
    EXPECT_EQ(phase(), Kind::tick);
    EXPECT_EQ(tour->model().step(), TourStep::openBoard);
    // The next step is saved as soon as the tick begins, although the model still shows step one;
    // a launch at this point would resume at step two.
    EXPECT_EQ(settings->tourStep(), 2);
    // A tick lasts 0.8 seconds: it still stands at 0.79, and the last hundredth brings the next
    // instruction.
    clock->advance(0.79);
    EXPECT_EQ(phase(), Kind::tick);
    clock->advance(0.01);
    EXPECT_EQ(phase(), Kind::instruction);
    EXPECT_EQ(tour->model().step(), TourStep::switchFromBoard);
    EXPECT_TRUE(tour->model().compact());
    // The card is compact only while the Board is up, so closing it brings the full form back.
    boardVisible = false;
    tour->boardClosed();
    EXPECT_FALSE(tour->model().compact());
}

TEST_F(TourControllerTest, ASwitchDuringTheTickCompletesStepTwoOnceItIsShown)
{
    build();
    tour->startAfterOnboarding();
    tour->boardShown();
    // Progress already stands at step two while the card ticks step one. The event is remembered
    // rather than applied, or step two would pass without being seen.
    tour->completeIfCurrent(TourStep::switchFromBoard);
    EXPECT_EQ(tour->progress().step, TourStep::switchFromBoard);
    // The first tick ends, step two appears and is ticked straight away by the remembered event,
    // with progress now at step three. It takes a second 0.8 seconds for the card to follow.
    clock->advance(0.8);
    EXPECT_EQ(phase(), Kind::tick);
    EXPECT_EQ(tour->model().step(), TourStep::switchFromBoard);
    EXPECT_EQ(tour->progress().step, TourStep::nameDesktop);
    clock->advance(0.8);
    EXPECT_EQ(tour->model().step(), TourStep::nameDesktop);
}

TEST_F(TourControllerTest, OnlyTheCurrentStepIsCompletedByItsEvent)
{
    build();
    // With no tour running, an event must not start one or save a step.
    tour->completeIfCurrent(TourStep::openBoard);
    EXPECT_EQ(settings->tourStep(), 0);
    tour->startAfterOnboarding();
    // Events of later steps are dropped and not kept for when their turn comes.
    tour->completeIfCurrent(TourStep::switchFromBoard);
    tour->completeIfCurrent(TourStep::nameDesktop);
    EXPECT_EQ(tour->progress().step, TourStep::openBoard);
    EXPECT_EQ(phase(), Kind::instruction);
}

TEST_F(TourControllerTest, AStoredNameCompletesTheNamingStepAndARefusedOneDoesNot)
{
    build();
    startAt(TourStep::nameDesktop);
    // The catalog refuses this name and returns false, so the tour sees no rename and the
    // instruction stays.
    EXPECT_FALSE(state->catalog().rename(key(1), QStringLiteral("3")));
    EXPECT_EQ(phase(), Kind::instruction);
    // The test reports nothing to the tour itself: the controller learns of the stored name from
    // the catalog.
    ASSERT_TRUE(state->catalog().rename(key(1), QStringLiteral("Mail")));
    EXPECT_EQ(phase(), Kind::tick);
    EXPECT_EQ(tour->progress().step, TourStep::sayIt);
}

TEST_F(TourControllerTest, OneDesktopShowsANoteThenSkipsTheSwitchStep)
{
    // A single desktop leaves nothing to switch to, so the step opens with a note in place of its
    // instruction.
    build(1);
    startAt(TourStep::switchFromBoard);
    EXPECT_EQ(phase(), Kind::note);
    EXPECT_EQ(tour->model().phase().note,
              "This display has one desktop, so there is nothing to switch to. Skipping this step.");
    // A note stands for two seconds, then the tour moves on and records the step as skipped rather
    // than completed.
    clock->advance(2.0);
    EXPECT_EQ(tour->progress().step, TourStep::nameDesktop);
    EXPECT_EQ(tour->progress().skipped, std::set<TourStep>{TourStep::switchFromBoard});
    EXPECT_EQ(settings->tourStep(), 3);
    EXPECT_EQ(phase(), Kind::instruction);
}

TEST_F(TourControllerTest, MovingAWindowIsSkippedSayingWhyWhileNothingCarriesWindows)
{
    build();
    startAt(TourStep::moveWindow);
    EXPECT_EQ(phase(), Kind::note);
    // The blocker is exposed beside the phase, so the reason can be checked without comparing the
    // note's text.
    EXPECT_EQ(tour->shownBlocker(), TourBlocker::dragToMoveUnavailable);
    clock->advance(2.0);
    EXPECT_EQ(tour->progress().step, TourStep::done);
}

TEST_F(TourControllerTest, SayingANameWaitsForAMicrophoneAndGoesOnWhenOneIsConnected)
{
    // A missing microphone can be put right, so unlike the blockers that show a note it leaves the
    // instruction in place with a prompt and skips nothing.
    probe.audioInput = false;
    build();
    startAt(TourStep::sayIt);
    EXPECT_EQ(phase(), Kind::instruction);
    ASSERT_TRUE(tour->model().permission());
    EXPECT_EQ(tour->model().permission()->text, "Connect a microphone.");
    // An empty title means that the prompt offers no button.
    EXPECT_TRUE(tour->model().permission()->buttonTitle.isEmpty());
    // Longer than the two seconds after which a note skips its step, to show that this prompt
    // waits without a limit.
    clock->advance(3.0);
    EXPECT_TRUE(tour->model().permission());
    probe.audioInput = true;
    // The microphone is there but the speech model is not. The step stays blocked for the same
    // kind of reason, so the prompt's wording is left alone.
    probe.speechModel = false;
    clock->advance(1.0);
    ASSERT_TRUE(tour->model().permission());
    EXPECT_EQ(tour->model().permission()->text, "Connect a microphone.")
        << "the same blocker keeps the prompt it was shown with";
    // With both in place, the next check a second later clears the prompt.
    probe.speechModel = true;
    clock->advance(1.0);
    EXPECT_FALSE(tour->model().permission());
    EXPECT_EQ(tour->shownBlocker(), std::nullopt);
    // Checking repeats only while something blocks the step; a call left pending here would mean
    // it goes on for nothing.
    EXPECT_EQ(clock->pendingCalls(), 0);
    tour->completeIfCurrent(TourStep::sayIt);
    EXPECT_EQ(phase(), Kind::tick);
}

TEST_F(TourControllerTest, SkipIsIgnoredDuringATickAndSkippingTheLastStepEndsTheTour)
{
    build();
    tour->startAfterOnboarding();
    tour->boardShown();
    // Progress already points at step two during the tick, so a skip now would drop a step the
    // user has not seen.
    tour->skipStep();
    EXPECT_EQ(tour->progress().step, TourStep::switchFromBoard);
    EXPECT_TRUE(tour->progress().skipped.empty());
    clock->advance(0.8);
    tour->skipStep();
    EXPECT_EQ(tour->progress().step, TourStep::nameDesktop);
    tour->closeTour();
    // Cleared so that the final check can be met only by skipping the last step.
    settings->setTourCompleted(false);
    startAt(TourStep::done);
    tour->skipStep();
    EXPECT_FALSE(tour->isRunning());
    EXPECT_FALSE(tour->panel()->isVisible());
    EXPECT_EQ(settings->tourStep(), 0);
    EXPECT_TRUE(settings->tourCompleted());
}

TEST_F(TourControllerTest, ClosingTheCardCountsAsDoneAndTheNextLaunchDoesNotResume)
{
    build();
    startAt(TourStep::switchFromBoard);
    // Kept to compare after a restart, which must show this same card again.
    TourPanel *panel = tour->panel();
    tour->model().onClose();
    EXPECT_FALSE(tour->isRunning());
    EXPECT_EQ(settings->tourStep(), 0);
    EXPECT_TRUE(settings->tourCompleted());
    // Enough time for a leftover tick or note to run out, so a late timer that revived the tour
    // would show here.
    clock->advance(5);
    tour->resumeIfInterrupted();
    EXPECT_FALSE(tour->isRunning());
    tour->restart();
    EXPECT_EQ(tour->panel(), panel) << "one card serves every tour";
}

TEST_F(TourControllerTest, DoneMarksTheProgressFinishedEvenWithoutATour)
{
    build();
    // Without a running tour, this finishes the progress but does not record a completed tour in
    // the settings.
    tour->endTourDone();
    EXPECT_TRUE(tour->progress().isFinished);
    EXPECT_FALSE(settings->tourCompleted());
    startAt(TourStep::done);
    tour->model().onDone();
    EXPECT_FALSE(tour->isRunning());
    EXPECT_TRUE(settings->tourCompleted());
}

TEST_F(TourControllerTest, RestartingFromTheTrayBeginsAgainAtStepOneWithNothingSkipped)
{
    // One desktop makes the switch step skip itself after two seconds, which leaves a skipped
    // entry for the restart to clear.
    build(1);
    startAt(TourStep::switchFromBoard);
    clock->advance(2.0);
    settings->setTourCompleted(true);
    tour->restart();
    // A default TourProgress stands at step one, with nothing skipped and not finished.
    EXPECT_EQ(tour->progress(), TourProgress());
    EXPECT_EQ(settings->tourStep(), 1);
    EXPECT_FALSE(settings->tourCompleted());
}

TEST_F(TourControllerTest, TheInstructionNamesTheUsersOwnKeys)
{
    build();
    // The key symbol is the lowercase letter, while the name on the key cap is the capital B.
    StoredShortcuts::store(*settings, ShortcutName::quickSwitcher, KeyCombination{XK_b, modifier::control});
    // A cleared shortcut gives an empty list of keys, not a default combination.
    StoredShortcuts::store(*settings, ShortcutName::voiceListen, std::nullopt);
    settings->setDragToMoveModifier(DragModifier::shift);
    TourKeys keys = tour->boardShortcutKeys();
    EXPECT_EQ(keys.boardChord, (QStringList{"Ctrl", "B"}));
    EXPECT_TRUE(keys.voice.isEmpty());
    EXPECT_EQ(keys.dragModifier, "Shift");
    // From here the Board opens by tapping modifiers, so the chosen chord takes the place of the
    // quick switcher's combination in boardChord.
    settings->setBoardModifierTap(true);
    // Option is named Alt and Command is named Super. The double tap lists its key once and sets
    // the flag, so Alt is not shown twice.
    const QList<std::tuple<BoardChord, QStringList, bool>> chords{
        {BoardChord::controlOption, {"Ctrl", "Alt"}, false},
        {BoardChord::optionCommand, {"Alt", "Super"}, false},
        {BoardChord::optionTwice, {"Alt"}, true}};
    for (const auto &[chord, names, twice] : chords) {
        settings->setBoardChord(chord);
        keys = tour->boardShortcutKeys();
        EXPECT_EQ(keys.boardChord, names);
        EXPECT_EQ(keys.boardChordIsDoubleTap, twice);
    }
    tour->startAfterOnboarding();
    // The keys still come from the last round of the loop, the double tap of Alt, which is also
    // what the settings now hold.
    EXPECT_EQ(tour->model().fragments(), TourCopy::fragments(TourStep::openBoard, keys));
}

TEST_F(TourControllerTest, AShortcutAnotherProgramHoldsIsNotAskedFor)
{
    build();
    StoredShortcuts::store(*settings, ShortcutName::voiceListen, KeyCombination{XK_v, modifier::control});
    // Only the quick switcher counts as taken. Its keys are left out and the instruction falls
    // back to the tray icon, while the voice shortcut keeps its own.
    tour->isShortcutHeldElsewhere = [](const QString &name) { return name == ShortcutName::quickSwitcher; };
    const TourKeys keys = tour->boardShortcutKeys();
    EXPECT_TRUE(keys.boardChord.isEmpty());
    EXPECT_EQ(keys.voice, (QStringList{"Ctrl", "V"}));
    EXPECT_EQ(TourCopy::plainText(TourStep::openBoard, keys),
              QStringLiteral("Click the Vorlune icon in the tray and choose Show the Board."));
}

TEST_F(TourControllerTest, TheCardSitsCentredTwelvePointsBelowTheTopOfTheScreenUnderThePointer)
{
    const QRect visible = startOnScreen();
    ASSERT_FALSE(visible.isEmpty());
    const QRect frame = tour->panel()->geometry();
    EXPECT_EQ(frame.top(), visible.top() + 12);
    // One pixel of slack, since halving odd widths rounds.
    EXPECT_NEAR(frame.center().x(), visible.center().x(), 1);
    EXPECT_EQ(frame.width(), 380);
    // Dragged partly off screen, the card comes back inside at its next change.
    TourPanelView &view = tour->panel()->view();
    // With its left edge 100 pixels short of the right one, a card 380 wide hangs well over the
    // side, while its top stays on screen.
    const QPoint target(visible.right() - 100, visible.top() + 40);
    const QPoint pressed = view.mapToGlobal(QPoint(5, 5));
    // Two pixels past the threshold, so the first move counts as a drag and not as a click.
    const QPoint started = pressed + QPoint(TourPanelView::dragThreshold + 2, 0);
    // The local position is worked out anew for each event because the view moves along with the
    // card being dragged.
    const auto send = [&](QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
        QMouseEvent event(type, view.mapFromGlobal(global), global, Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &event);
    };
    send(QEvent::MouseButtonPress, pressed, Qt::LeftButton);
    send(QEvent::MouseMove, started, Qt::LeftButton);
    send(QEvent::MouseMove, started + target - tour->panel()->pos(), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, started + target - tour->panel()->pos(), Qt::NoButton);
    // Opening the Board changes the card's form, and that change is when its position is
    // corrected.
    tour->boardShown();
    QCoreApplication::processEvents();
    EXPECT_LE(tour->panel()->geometry().right(), visible.right());
    // Only the side that was off screen is corrected; the height the user chose is kept.
    EXPECT_EQ(tour->panel()->geometry().top(), visible.top() + 40);
}

// Another window of the program where the card would stand: the card takes the
// next free place, in one line when the whole card finds none, and comes back once
// the window goes.
TEST_F(TourControllerTest, TheCardKeepsClearOfTheProgramsOtherWindows)
{
    const QRect visible = startOnScreen();
    ASSERT_FALSE(visible.isEmpty());
    const QRect first = tour->panel()->geometry();
    struct Case {
        const char *what;
        QRect window;
        bool compact;
    };
    // The first window leaves the lower half free, enough for the whole card. The second leaves
    // 200 pixels at the sides, too narrow for a width of 380, and bands of 70 above and below,
    // which only the one-line form fits.
    const Case cases[] = {
        {"a window at the top", QRect(visible.x(), visible.y(), visible.width(), visible.height() / 2), false},
        {"a window filling all but thin bands", visible.adjusted(200, 70, -200, -70), true},
    };
    for (const Case &situation : cases) {
        SCOPED_TRACE(situation.what);
        QWidget other;
        other.setGeometry(situation.window);
        other.show();
        // Two passes, so that events posted while the first one runs are handled before the
        // geometry is read.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_FALSE(tour->panel()->geometry().intersects(other.frameGeometry()))
            << "the card covers the window";
        EXPECT_EQ(tour->model().compact(), situation.compact);
        other.hide();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(tour->panel()->geometry(), first) << "the card did not come back";
    }
}

// The card's window is fitted to what it draws at each change of form: a window
// left at an earlier size cuts the dots and Skip off or shows a band below the line.
TEST_F(TourControllerTest, TheCardFitsWhatItDrawsOverTheBoardAndAfter)
{
    build();
    tour->startAfterOnboarding();
    QCoreApplication::processEvents();
    TourPanel &panel = *tour->panel();
    // Compares the card with its own size hint and then looks for children that stick out. The
    // label passed in names the stage in a failure.
    const auto checkFits = [&](const char *shown) {
        SCOPED_TRACE(shown);
        QCoreApplication::processEvents();
        EXPECT_EQ(panel.size(), panel.sizeHint());
        for (const QWidget *child : panel.findChildren<QWidget *>()) {
            // Children hidden in the current form may keep an old geometry, which says nothing
            // about the fit.
            if (!child->isVisibleTo(&panel))
                continue;
            // Children can be nested, so each one's corner is mapped to the panel before the
            // rectangles are compared.
            EXPECT_TRUE(panel.rect().contains(QRect(child->mapTo(&panel, QPoint(0, 0)), child->size())))
                << child->metaObject()->className() << " " << child->objectName().toStdString();
        }
    };
    checkFits("first step");
    boardVisible = true;
    tour->boardShown();
    checkFits("tick over the Board");
    clock->advance(0.8);
    ASSERT_EQ(tour->model().step(), TourStep::switchFromBoard);
    ASSERT_TRUE(tour->model().compact());
    checkFits("second step over the Board");
    // Taken while the card is still compact, as the measure that the full form must exceed
    // afterwards.
    const int line = panel.height();
    boardVisible = false;
    tour->boardClosed();
    checkFits("second step after the Board");
    EXPECT_GT(panel.height(), line);
}

} // namespace
} // namespace vorlune::app::test
