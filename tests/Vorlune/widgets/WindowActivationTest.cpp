#include "Vorlune/widgets/WindowActivation.h"

#include <QCoreApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>
#include <optional>

namespace vorlune::app::test {
namespace {

// Whether the window it watches has been held up by a modal window since it began watching.
class BlockWatch : public QObject {
public:
    explicit BlockWatch(QWidget &window) { window.windowHandle()->installEventFilter(this); }
    bool blocked = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        blocked = blocked || event->type() == QEvent::WindowBlocked;
        return false;
    }
};

// A message box that a question holding only its window opens (as a file dialog asks
// whether to replace a file, made modal to everything as it is created) holds up that
// question alone, never the program's other windows (the tray icon's, the Board).
TEST(WindowActivationTest, AQuestionHoldingItsWindowAndTheDialogsItOpensAreModalToTheirOwnersOnly)
{
    QWidget owner;
    owner.show();
    QWidget other;
    other.show();
    const BlockWatch otherWatch(other);
    QDialog question(&owner);
    std::optional<Qt::WindowModality> nestedModality;
    bool nestedHeldUpOther = true;
    QTimer::singleShot(0, &question, [&] {
        QMessageBox nested(QMessageBox::Warning, QStringLiteral("Vorlune"), QStringLiteral("Replace it?"),
                           QMessageBox::Yes | QMessageBox::No, &question);
        QTimer::singleShot(0, &nested, [&] {
            nestedModality = nested.windowHandle()->modality();
            nestedHeldUpOther = otherWatch.blocked;
            nested.reject();
        });
        nested.exec();
        question.reject();
    });
    EXPECT_EQ(waitForAnswer(question, QuestionHolds::itsWindow), QDialog::Rejected);
    EXPECT_EQ(question.windowModality(), Qt::WindowModal);
    EXPECT_EQ(nestedModality, Qt::WindowModal);
    EXPECT_FALSE(nestedHeldUpOther);
}

// A widget asked to go while a question of its own waits (a pane whose file dialog is
// open) goes only once the question has returned its answer to what asked it, which
// may still use the widget: the question is closed first, and one it asks in turn
// answers as its close button does, "No" to replacing a file.
TEST(WindowActivationTest, AWidgetToGoWhileItsQuestionWaitsClosesItAndGoesOnceItIsAnswered)
{
    QWidget window;
    window.show();
    const QPointer<QWidget> pane = new QWidget(&window);
    std::optional<QMessageBox::StandardButton> askedInTurn;
    int answer = -1;
    {
        QDialog question(pane);
        QTimer::singleShot(0, &question, [&] {
            QTimer::singleShot(0, pane, [&] { closeQuestionsAndDelete(*pane); });
            askedInTurn = QMessageBox::question(&question, QStringLiteral("Vorlune"), QStringLiteral("Replace it?"),
                                                QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        });
        answer = waitForAnswer(question, QuestionHolds::itsWindow);
        EXPECT_TRUE(pane) << "the pane went while its question was being answered";
    }
    EXPECT_EQ(answer, QDialog::Rejected);
    EXPECT_EQ(askedInTurn, QMessageBox::No);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(pane);
}

// A request that would take away the widget a question waits in brings the question
// back instead; one for a widget no question waits in is left to go on.
TEST(WindowActivationTest, AQuestionWaitingInAWidgetComesBackForItAndNoneOtherDoes)
{
    QWidget window;
    window.show();
    QWidget *pane = new QWidget(&window);
    QWidget *otherPane = new QWidget(&window);
    QDialog question(pane);
    std::optional<bool> forPane;
    std::optional<bool> forOther;
    QTimer::singleShot(0, &question, [&] {
        forPane = bringBackQuestionWaitingIn(*pane);
        forOther = bringBackQuestionWaitingIn(*otherPane);
        question.reject();
    });
    waitForAnswer(question, QuestionHolds::itsWindow);
    EXPECT_EQ(forPane, true);
    EXPECT_EQ(forOther, false);
    EXPECT_FALSE(bringBackQuestionWaitingIn(*pane)) << "an answered question still counts as waiting";
}

// An alert that holds up nothing is left where it is while the user sees it, and
// comes back once out of sight.
TEST(WindowActivationTest, AnAlertComesBackOnlyFromOutOfSightAndWhileItShows)
{
    bool outOfSight = false;
    useIsOutOfSight([&outOfSight](quint32) { return outOfSight; });
    {
        QWidget alert;
        alert.show();
        bringBackWhileShown(alert);
        EXPECT_FALSE(bringBackWaitingQuestion());
        outOfSight = true;
        EXPECT_TRUE(bringBackWaitingQuestion());
        alert.hide();
        EXPECT_FALSE(bringBackWaitingQuestion());
        alert.show();
        EXPECT_TRUE(bringBackWaitingQuestion());
    }
    EXPECT_FALSE(bringBackWaitingQuestion());
    useIsOutOfSight({});
}

} // namespace
} // namespace vorlune::app::test
