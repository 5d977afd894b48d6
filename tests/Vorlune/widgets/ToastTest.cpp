#include "Vorlune/widgets/Toast.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

using vorlune::app::Toast;

namespace {

void pump(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

TEST(ToastTest, ANewToastReplacesTheOldOneAndHidesAfterItsOwnDuration)
{
    // Durations of seconds, so that a busy machine's pauses never reach an end early.
    Toast::show(QStringLiteral("First"), 1.0);
    QWidget *first = Toast::panel();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(first->windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(first->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));

    pump(500);
    QElapsedTimer sinceSecond;
    sinceSecond.start();
    Toast::show(QStringLiteral("A much longer second notice that must not wrap onto two lines"), 3.0);
    QWidget *second = Toast::panel();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_GT(second->width(), 200);
    EXPECT_EQ(second->findChild<QLabel *>()->text().contains(u'\n'), false);

    pump(1000); // past the first one's end, inside the second one's
    // Unless a busy machine held this thread up to the second one's end too.
    QWidget *shown = Toast::panel();
    if (sinceSecond.elapsed() < 2850) {
        EXPECT_EQ(shown, second);
    }
    while (Toast::panel() && sinceSecond.elapsed() < 20'000)
        pump(10);
    EXPECT_EQ(Toast::panel(), nullptr);
    // Its own three seconds, less the 5 % by which Qt may end a timer early.
    EXPECT_GE(sinceSecond.elapsed(), 2850);
}

TEST(ToastTest, ShowsAtTheTopCentreOfTheScreen)
{
    Toast::show(QStringLiteral("Centred"), 0.2);
    QWidget *panel = Toast::panel();
    ASSERT_NE(panel, nullptr);
    const QRect screen = panel->screen()->geometry();
    EXPECT_NEAR(panel->geometry().center().x(), screen.center().x(), 2);
    EXPECT_EQ(panel->y(), panel->screen()->availableGeometry().top() + 12);
    pump(300);
}
