/*
 * Checks the questions the Board asks before it deletes or adds a desktop: their wording, when
 * they are withheld, and what a refusal or a change during the question does to the desktops. The
 * fixture swaps the prompt's `ask` callback for one that records the alert and answers no, so a
 * test can go from a key press to the untouched catalog without a dialog. Single tests put in
 * their own callbacks to accept, to add a window in the meantime, or to run the real message box.
 */
#include "Vorlune/board/BoardTestSupport.h"

#include "Vorlune/board/BoardDeletePrompt.h"
#include "Vorlune/board/BoardDesktopOperations.h"
#include "Vorlune/board/BoardNewDesktopPrompt.h"
#include "Vorlune/board/DesktopCreator.h"
#include "Vorlune/board/BoardSurface.h"
#include "Vorlune/board/BoardController.h"
#include "core/switching/OverviewDriving.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

namespace vorlune::app::test {
namespace {

class BoardDeletePromptTest : public BoardControllerFixture {
protected:
    // Gives the operations no overview to drive and replaces the prompt's question. The original
    // callback is saved first, since the assignment would otherwise lose it and the last test
    // needs it.
    void makeController()
    {
        BoardControllerFixture::makeController();
        useOperations([] { return std::shared_ptr<OverviewDriving>(); });
        liveAsk = controller->deletePrompt()->ask;
        controller->deletePrompt()->ask = [this](const BoardAlert &alert, QScreen *) {
            asked << alert;
            // Read at the moment of asking, because afterwards it could no longer be told whether
            // the Board had closed before the question.
            boardShownWhileAsked = controller->isVisible();
            return false;
        };
    }

    QList<BoardAlert> asked;
    // Starts as true, so a test that expects false fails if the question was never asked.
    bool boardShownWhileAsked = true;
    // The message box the Board asks with.
    std::function<bool(const BoardAlert &, QScreen *)> liveAsk;
};

TEST_F(BoardDeletePromptTest, CtrlBackspaceClosesTheBoardAsksAndCancelDeletesNothing)
{
    buildMain(3);
    rename(2, QStringLiteral("Mail"));
    makeController();
    controller->open();
    // Moves the selection from the first desktop to "Mail", the one Ctrl+Backspace then asks
    // about.
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QCoreApplication::sendEvent(&controller->surfaces().first()->panel(), &right);
    QKeyEvent remove(QEvent::KeyPress, Qt::Key_Backspace, Qt::ControlModifier);
    QCoreApplication::sendEvent(&controller->surfaces().first()->panel(), &remove);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_FALSE(boardShownWhileAsked);
    EXPECT_EQ(asked.first().message, QStringLiteral("Delete “Mail”?"));
    EXPECT_EQ(asked.first().confirmLabel, QStringLiteral("Delete Desktop"));
    // The note about a partner belongs to linked desktops, and this one has no link.
    EXPECT_FALSE(asked.first().informativeText.contains(QStringLiteral("linked")));
    EXPECT_FALSE(operations->deleting);
    EXPECT_EQ(state->catalog().allDesktops().size(), 3);
}

TEST_F(BoardDeletePromptTest, NothingIsAskedWhileADeletionRuns)
{
    buildMain(3);
    makeController();
    // Set by hand to stand for a running deletion. Both ways into the prompt must return without
    // asking and without clearing the flag, which belongs to that other deletion.
    operations->deleting = true;
    controller->deletePrompt()->confirmDelete(*state->catalog().desktopForKey(key(2)), nullptr);
    controller->deletePrompt()->confirmDeleteEmptyDesktops(state->catalog().allDesktops(), nullptr);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(operations->deleting);
}

TEST_F(BoardDeletePromptTest, ALinkedDesktopsPromptNamesItsPartner)
{
    buildTwoDisplays(3, 3);
    const QString link = linkMailDesktops();
    makeController();
    const auto mail = state->catalog().desktopForKey(link);
    ASSERT_TRUE(mail);
    // deleteAlert() composes the text without asking, so the wording can be checked directly.
    EXPECT_TRUE(controller->deletePrompt()->deleteAlert(*mail).informativeText.contains(
        QStringLiteral("The desktop linked to it on the other display goes back to its own name, “")));
}

TEST_F(BoardDeletePromptTest, EmptyDesktopsAreListedAndCounted)
{
    buildMain(10);
    const QList<Desktop> all = state->catalog().allDesktops();
    // One desktop takes the singular throughout: in the question, the button and the explanation.
    const BoardAlert one = BoardDeletePrompt::emptyDesktopsAlert(all.mid(0, 1));
    EXPECT_EQ(one.message, QStringLiteral("Delete 1 empty desktop?"));
    EXPECT_EQ(one.confirmLabel, QStringLiteral("Delete Desktop"));
    EXPECT_TRUE(one.informativeText.contains(QStringLiteral(".\n\nThis desktop has no windows on it right now. "
                                                            "Vorlune forgets its name,")))
        << one.informativeText.toStdString();
    const BoardAlert nine = BoardDeletePrompt::emptyDesktopsAlert(all.mid(0, 9));
    EXPECT_EQ(nine.message, QStringLiteral("Delete 9 empty desktops?"));
    EXPECT_EQ(nine.confirmLabel, QStringLiteral("Delete 9 Desktops"));
    EXPECT_TRUE(nine.informativeText.startsWith(all[0].displayName() + QStringLiteral(", ")));
    // The list names eight desktops and counts the rest: with nine, that is eight names "and 1
    // more".
    EXPECT_TRUE(BoardDeletePrompt::listText(all.mid(0, 9)).endsWith(QStringLiteral(" and 1 more")));
    EXPECT_TRUE(nine.informativeText.contains(QStringLiteral(".\n\nThese desktops have no windows")));
}

TEST_F(BoardDeletePromptTest, CtrlNAsksForANameAndACancelAddsNothing)
{
    buildMain(3);
    makeController();
    std::optional<BoardAlert> nameAsked;
    // An empty optional is the answer for Cancel, as opposed to an empty name.
    controller->newDesktopPrompt()->askName = [&](const BoardAlert &alert, QScreen *) {
        nameAsked = alert;
        boardShownWhileAsked = controller->isVisible();
        return std::optional<QString>();
    };
    controller->open();
    QKeyEvent add(QEvent::KeyPress, Qt::Key_N, Qt::ControlModifier, QStringLiteral("n"));
    QCoreApplication::sendEvent(&controller->surfaces().first()->panel(), &add);
    ASSERT_TRUE(nameAsked);
    EXPECT_EQ(nameAsked->message, QStringLiteral("New desktop"));
    EXPECT_EQ(nameAsked->confirmLabel, QStringLiteral("Add Desktop"));
    EXPECT_FALSE(boardShownWhileAsked);
    EXPECT_EQ(state->catalog().allDesktops().size(), 3);
}

TEST_F(BoardDeletePromptTest, AFullDisplayGetsTheCapAlertInsteadOfTheNameQuestion)
{
    constexpr int cap = DesktopCreator::cap;
    // One space more than the cap, with the first turned into a full-screen space, leaves exactly
    // `cap` ordinary desktops.
    buildMain(cap + 1);
    fakes.server->displays[0].spaces[0].kind = SpaceKind::fullscreen;
    makeController();
    bool nameAsked = false;
    std::optional<BoardAlert> shown;
    controller->newDesktopPrompt()->askName = [&](const BoardAlert &, QScreen *) {
        nameAsked = true;
        return std::optional<QString>();
    };
    // The cap is reported through a separate callback, so the test can tell the alert from the
    // question for a name.
    controller->newDesktopPrompt()->showAlert = [&](const BoardAlert &alert, QScreen *) { shown = alert; };
    controller->open();
    controller->newDesktopPrompt()->askForNewDesktop(controller->surfaces().first()->model(), nullptr);
    EXPECT_FALSE(nameAsked);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->message, QStringLiteral("This display already has %1 desktops").arg(cap));
}

// The windows a desktop holds while the prompt asks are those the user agrees to
// move; a window that comes in the meantime keeps the desktop.
TEST_F(BoardDeletePromptTest, AWindowThatComesWhileThePromptAsksKeepsTheDesktop)
{
    buildMain(4);
    fakes.server->addWindow(fake::FakeWindow::on({2}, 7, QStringLiteral("Editor")));
    fakes.server->addWindow(fake::FakeWindow::on({3}, 7, QStringLiteral("Editor")));
    makeController();
    // Takes the place of the empty overview set in makeController(), since desktops are really
    // removed here.
    useOperations(instantOverviews());
    operations->showToast = controller->showToast;
    // Agrees each time, but first puts a new window on desktop 3. The second question, about
    // desktop 2, also adds one there, and desktop 2 gains nothing.
    controller->deletePrompt()->ask = [this](const BoardAlert &, QScreen *) {
        if (state->catalog().desktopForKey(key(3)))
            fakes.server->addWindow(fake::FakeWindow::on({3}, 8, QStringLiteral("Terminal")));
        return true;
    };
    controller->open();
    controller->deletePrompt()->confirmDelete(*state->catalog().desktopForKey(key(3)), nullptr);
    EXPECT_TRUE(state->catalog().desktopForKey(key(3)));
    EXPECT_EQ(toasts.last(), QStringLiteral("“Desktop 3” was kept: it has a window now."));

    // Desktop 2 still holds just the window it had when the question came up, so it goes, window
    // or not.
    controller->deletePrompt()->confirmDelete(*state->catalog().desktopForKey(key(2)), nullptr);
    EXPECT_FALSE(state->catalog().desktopForKey(key(2)));
    EXPECT_EQ(toasts.last(), QStringLiteral("“Desktop 2” was deleted."));
}

// The Board's own prompt, minimised by the window manager, ends as Cancel; while
// it waits, opening the Board brings the prompt forward instead.
TEST_F(BoardDeletePromptTest, APromptWaitingTakesTheBoardsPlaceAndEndsWhenMinimised)
{
    buildMain(3);
    makeController();
    controller->deletePrompt()->ask = liveAsk;
    // Stays empty if the timer never ran, and then the comparison with false fails as well.
    std::optional<bool> boardOpened;
    // confirmDelete() does not return until the message box ends, so this has to be queued
    // beforehand. It runs inside the box's own event loop, where the box is the active modal
    // widget.
    QTimer::singleShot(0, [&] {
        QWidget *prompt = QApplication::activeModalWidget();
        ASSERT_TRUE(prompt);
        controller->open();
        boardOpened = controller->isVisible();
        prompt->setWindowState(Qt::WindowMinimized);
        // Never left waiting, whatever happens.
        QTimer::singleShot(10'000, prompt, &QWidget::close);
    });
    controller->open();
    controller->deletePrompt()->confirmDelete(*state->catalog().desktopForKey(key(2)), nullptr);
    // open() was called while the box waited and must not have shown the Board.
    EXPECT_EQ(boardOpened, false);
    EXPECT_TRUE(state->catalog().desktopForKey(key(2)));
    EXPECT_FALSE(operations->deleting);

    controller->open();
    EXPECT_TRUE(controller->isVisible()) << "the Board stays closed once the prompt ended";
}

} // namespace
} // namespace vorlune::app::test
