/*
 * Drives the tour card through its model and reads the resulting widgets back by object name. The
 * fixture owns one TourPanelModel and a TourPanelView built on it; a test sets a step, phase,
 * prompt or callback on the model, then looks in the view's content or clicks a button there and
 * counts the callbacks. Later tests put the same model in a TourPanel to check the window itself:
 * dragging, mask, stacking, size limits and flags. Requests to the window system are replaced
 * through TourPanelWindowRequests, so they can be counted.
 */
#include "Vorlune/tour/TourPanelView.h"

#include "Vorlune/tour/KeyCap.h"
#include "Vorlune/tour/ProgressDots.h"
#include "Vorlune/tour/TourPanel.h"
#include "Vorlune/tour/TourPanelModel.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QExposeEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QWindow>
#include <gtest/gtest.h>

namespace vorlune::app::test {
namespace {

using Phase = TourPanelModel::Phase;

class TourPanelViewTest : public ::testing::Test {
protected:
    template <typename T = QWidget>
    T *find(const char *name) const
    {
        // The search runs anew at each call, so a test sees the widgets present after its latest
        // change to the model. It gives null when no child has both the name and the type, which
        // is how the tests check that a button is absent.
        return view.content()->findChild<T *>(QString::fromLatin1(name));
    }

    QString text(const char *name) const
    {
        const auto *label = find<QLabel>(name);
        // A missing label reads as an empty string, so comparing with a non-empty text also proves
        // that the label exists.
        return label ? label->text() : QString();
    }

    TourPanelModel model;
    // Declared after the model it is built from: members are destroyed in reverse order, so the
    // model outlives the view.
    TourPanelView view{model};
};

TEST_F(TourPanelViewTest, TheFirstStepShowsItsCounterTitleInstructionDotsAndSkip)
{
    model.setFragments({TourFragment::text("Tap"), TourFragment::key("Ctrl")});
    EXPECT_EQ(text("counter"), "Step 1 of 6");
    EXPECT_EQ(text("title"), "Open the Board");
    const auto dots = view.content()->findChildren<ProgressDots *>();
    ASSERT_EQ(dots.size(), 1);
    EXPECT_EQ(dots.first()->current(), 1);
    EXPECT_EQ(dots.first()->total(), 6);
    EXPECT_NE(find<QPushButton>("skipButton"), nullptr);
    EXPECT_EQ(find<QPushButton>("doneButton"), nullptr);
    EXPECT_EQ(view.content()->findChildren<KeyCap *>().size(), 1);
    EXPECT_EQ(view.content()->width(), 380);
}

TEST_F(TourPanelViewTest, TheLastStepOffersTheGuideAndDoneAndNoSkip)
{
    int done = 0;
    int guide = 0;
    model.onDone = [&] { ++done; };
    model.onGuide = [&] { ++guide; };
    model.setStep(TourStep::done);
    EXPECT_EQ(text("counter"), "Step 6 of 6");
    EXPECT_EQ(find<QPushButton>("skipButton"), nullptr);
    ASSERT_NE(find<QPushButton>("doneButton"), nullptr);
    ASSERT_NE(find<QPushButton>("guideButton"), nullptr);
    EXPECT_EQ(find<QPushButton>("guideButton")->text(), QStringLiteral("Open the guide"));
    find<QPushButton>("guideButton")->click();
    EXPECT_EQ(guide, 1);
    EXPECT_EQ(done, 0);
    find<QPushButton>("doneButton")->click();
    EXPECT_EQ(done, 1);
}

TEST_F(TourPanelViewTest, ATickOrANoteOffersNoButton)
{
    model.setPhase(Phase::tick());
    EXPECT_NE(find<QLabel>("tick"), nullptr);
    EXPECT_EQ(view.content()->findChildren<QPushButton *>().size(), 0);
    model.setPhase(Phase::noteSaying("Skipping this step."));
    EXPECT_EQ(text("note"), "Skipping this step.");
    EXPECT_EQ(view.content()->findChildren<QPushButton *>().size(), 0);
}

TEST_F(TourPanelViewTest, APromptShowsInTheInstructionOnlyWithAButtonOnlyWhenThereIsSomethingToDo)
{
    // Neither a button title nor an action is given, so only the text may appear.
    model.setPermission(TourPanelModel::PermissionPrompt{"Connect a microphone.", {}, {}});
    EXPECT_EQ(text("permissionText"), "Connect a microphone.");
    EXPECT_EQ(find<QPushButton>("permissionButton"), nullptr);
    int pressed = 0;
    model.setPermission(TourPanelModel::PermissionPrompt{"Start it.", "Start", [&] { ++pressed; }});
    find<QPushButton>("permissionButton")->click();
    EXPECT_EQ(pressed, 1);
    model.setPhase(Phase::noteSaying("Skipping."));
    EXPECT_EQ(find<QLabel>("permissionText"), nullptr);
    // The phase goes back to the instruction first, so that the compact form alone accounts for
    // the missing prompt below.
    model.setPhase(Phase::instruction());
    model.setCompact(true);
    EXPECT_EQ(find<QLabel>("permissionText"), nullptr);
}

TEST_F(TourPanelViewTest, TheCompactCardIsOneLineOfTheInstructionEvenDuringANote)
{
    model.setFragments({TourFragment::text("Tap"), TourFragment::key("Alt"), TourFragment::text("twice.")});
    model.setPhase(Phase::noteSaying("Skipping."));
    model.setCompact(true);
    EXPECT_EQ(text("counter"), "1 of 6");
    EXPECT_EQ(view.content()->findChildren<KeyCap *>().size(), 1);
    QStringList words;
    for (const QLabel *label : view.content()->findChildren<QLabel *>(QStringLiteral("fragment")))
        words << label->text();
    EXPECT_EQ(words, (QStringList{"Tap", "twice."}));
    EXPECT_EQ(find<QLabel>("note"), nullptr);
    EXPECT_LT(view.content()->sizeHint().height(), 60);
}

TEST_F(TourPanelViewTest, TheCloseMarkAndSkipCallTheirCallbacksAndAFreshModelDoesNothing)
{
    // No callback is set yet, so these two clicks check that an empty onClose and onSkip are
    // tolerated.
    find<QToolButton>("closeButton")->click();
    find<QPushButton>("skipButton")->click();
    int closed = 0, skipped = 0;
    model.onClose = [&] { ++closed; };
    model.onSkip = [&] {
        ++skipped;
        // The step changes while the clicked button is still delivering its click, so the view has
        // to update its content without breaking the signal in progress.
        model.setStep(TourStep::switchFromBoard);
    };
    EXPECT_EQ(find<QToolButton>("closeButton")->toolTip(), "Close the tour");
    find<QToolButton>("closeButton")->click();
    find<QPushButton>("skipButton")->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(skipped, 1);
    EXPECT_EQ(text("title"), "Switch from the Board");
}

TEST_F(TourPanelViewTest, DraggingTheCardMovesItsWindowOnlyPastThreePoints)
{
    // The left button's events on `target`, the pointer at `global` on the screen.
    auto send = [](QWidget &target, QEvent::Type type, QPoint global) {
        // The local position stays at (5, 5) and only the global one changes, so the distance
        // dragged must come from screen coordinates. A release lists no button as still held, as
        // Qt reports it once the last one goes up.
        QMouseEvent event(type, QPointF(5, 5), QPointF(global), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &event);
    };
    // This view is not inside a TourPanel: the drag has no panel to move and only has to be
    // handled.
    send(view, QEvent::MouseButtonPress, {100, 100});
    send(view, QEvent::MouseMove, {102, 100});
    send(view, QEvent::MouseButtonRelease, {102, 100});
    TourPanel panel(model);
    panel.move(10, 20);
    auto drag = [&](QEvent::Type type, QPoint global) { send(panel.view(), type, global); };
    drag(QEvent::MouseButtonPress, {100, 100});
    drag(QEvent::MouseMove, {101, 101});
    EXPECT_EQ(panel.pos(), QPoint(10, 20));
    drag(QEvent::MouseMove, {104, 100});
    // Movement counts from where the threshold was crossed, not from the press: (104, 100) to
    // (154, 130) is 50 by 30, which takes the panel from (10, 20) to (60, 50). Counted from (100,
    // 100) it would end at (64, 50).
    drag(QEvent::MouseMove, {154, 130});
    EXPECT_EQ(panel.pos(), QPoint(60, 50));
    drag(QEvent::MouseButtonRelease, {154, 130});
}

TEST_F(TourPanelViewTest, WithoutACompositorTheCardIsCutToItsRoundedOutline)
{
    int asked = 0;
    TourPanelWindowRequests requests;
    // Answering no sends the panel down the path that needs a mask; the count proves that the
    // question was asked.
    requests.compositor = CompositorCheck([&] {
        ++asked;
        return false;
    });
    TourPanel panel(model, requests);
    panel.present();
    EXPECT_GT(asked, 0);
    EXPECT_TRUE(panel.mask().contains(panel.rect().center()));
    EXPECT_FALSE(panel.mask().contains(QPoint(0, 0)));
}

// Left under the Board each time the Board is drawn, the card asks the window
// manager to put it on top again a few times for each showing of the Board, not at
// every drawing, which its own restacking brings about; the next showing may ask again.
TEST_F(TourPanelViewTest, TheCardLeftUnderTheBoardAsksToBeOnTopAgainOnlyAFewTimesForEachShowing)
{
    int asked = 0;
    TourPanelWindowRequests requests;
    requests.raiseAboveAgain = [&](quint32, quint32) {
        ++asked;
        return true;
    };
    TourPanel panel(model, requests);
    panel.present();
    QWidget board;
    board.show();
    ASSERT_TRUE(vorlune::test::waitUntil([&] { return board.windowHandle() && board.windowHandle()->isExposed(); }));
    const int drawings = 50;
    const auto drawBoard = [&] {
        for (int drawing = 0; drawing < drawings; ++drawing) {
            QExposeEvent exposed(QRegion(0, 0, 10, 10));
            QCoreApplication::sendEvent(board.windowHandle(), &exposed);
        }
    };

    panel.keepAbove(board.windowHandle());
    drawBoard();
    const int firstShowing = asked;
    EXPECT_GT(firstShowing, 0);
    // With 50 drawings the bound is 5, so one to four requests pass.
    EXPECT_LT(firstShowing, drawings / 10) << "asked at every drawing";

    // Clearing the window ends this showing, and naming it again starts the next with a new
    // allowance. If the first showing asked 3 times, the total may then be 4 to 6.
    panel.keepAbove(nullptr);
    panel.keepAbove(board.windowHandle());
    drawBoard();
    EXPECT_GT(asked, firstShowing) << "the next showing did not ask again";
    EXPECT_LE(asked, 2 * firstShowing);
}

// Limits written as the card grows from one line and back would be stale for a
// moment (a minimum above the maximum), and a window manager keeps the window at
// its old size then: the card's window has none.
TEST_F(TourPanelViewTest, ThePanelGivesTheWindowManagerNoSizeLimitsAsItsContentChanges)
{
    model.setFragments({TourFragment::text("Tap"), TourFragment::key("Alt"), TourFragment::text("twice.")});
    TourPanel panel(model);
    panel.present();
    for (const bool compact : {true, false, true, false}) {
        SCOPED_TRACE(compact);
        model.setCompact(compact);
        QCoreApplication::processEvents();
        EXPECT_EQ(panel.minimumSize(), QSize(0, 0));
        // QWIDGETSIZE_MAX is Qt's default maximum and stands for no limit.
        EXPECT_EQ(panel.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    }
}

TEST_F(TourPanelViewTest, ThePanelNeverTakesTheFocusAndFloatsAbove)
{
    TourPanel panel(model);
    EXPECT_TRUE(panel.windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(panel.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(panel.testAttribute(Qt::WA_ShowWithoutActivating));
    // Building the panel is enough to register it with the model; it has not been presented here.
    EXPECT_EQ(model.panel, &panel);
}

} // namespace
} // namespace vorlune::app::test
