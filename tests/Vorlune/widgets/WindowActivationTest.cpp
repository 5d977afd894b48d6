#include "Vorlune/widgets/WindowActivation.h"

#include <QDialog>
#include <QMessageBox>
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
