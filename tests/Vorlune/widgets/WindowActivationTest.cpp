#include "Vorlune/widgets/WindowActivation.h"

#include <QDialog>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <optional>

namespace vorlune::app::test {
namespace {

// A message box that a question holding only its window opens (as a file dialog asks
// whether to replace a file) holds up that question alone, never the whole program.
TEST(WindowActivationTest, AQuestionHoldingItsWindowAndTheDialogsItOpensAreModalToTheirOwnersOnly)
{
    QWidget owner;
    owner.show();
    QDialog question(&owner);
    std::optional<Qt::WindowModality> nestedModality;
    QTimer::singleShot(0, &question, [&] {
        QMessageBox nested(QMessageBox::Warning, QStringLiteral("Vorlune"), QStringLiteral("Replace it?"),
                           QMessageBox::Yes | QMessageBox::No, &question);
        QTimer::singleShot(0, &nested, [&] {
            nestedModality = nested.windowModality();
            nested.reject();
        });
        nested.exec();
        question.reject();
    });
    EXPECT_EQ(waitForAnswer(question, QuestionHolds::itsWindow), QDialog::Rejected);
    EXPECT_EQ(question.windowModality(), Qt::WindowModal);
    EXPECT_EQ(nestedModality, Qt::WindowModal);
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
