/*
 * Checks how a window with a rounded outline adapts to whether a compositor runs.
 * `fitToRoundedOutline` puts the question and sets or clears the window's mask; `cardFill` only
 * uses the answer and keeps or drops the colour's transparency. That answer is shared between
 * copies of a `CompositorCheck`, so fitting comes before painting.
 */
#include "Vorlune/widgets/RoundedWindow.h"

#include <QWidget>
#include <gtest/gtest.h>

using namespace vorlune::app;

TEST(RoundedWindowTest, WithoutACompositorTheWindowIsCutToItsOutlineAndTheCardIsOpaque)
{
    int asked = 0;
    bool compositing = false;
    CompositorCheck compositor([&] {
        ++asked;
        return compositing;
    });
    QWidget window;
    window.resize(200, 100);
    const QRectF outline(10, 10, 180, 80);
    fitToRoundedOutline(window, outline, 12, compositor);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(window.mask().contains(QPoint(100, 50)));
    // The corner's arc has its centre at (22, 22) and a radius of 12; (11, 11) lies about 15.6
    // away, so it is outside.
    EXPECT_FALSE(window.mask().contains(QPoint(11, 11))) << "the corner is cut";
    EXPECT_FALSE(window.mask().contains(QPoint(5, 50)));
    // Alpha rises from 100 to 255, while the colour channels stay.
    EXPECT_EQ(cardFill(QColor(10, 20, 30, 100), compositor), QColor(10, 20, 30, 255));

    // An outline changed while shown goes by the last answer.
    fitToRoundedOutline(window, QRectF(0, 0, 200, 100), 12, compositor, RoundedFit::lastCompositor);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(window.mask().contains(QPoint(5, 50)));

    // A copy asks the same question, and every copy paints by its answer.
    CompositorCheck copy = compositor;
    // Changing the variable alone has no effect until a fit asks again.
    compositing = true;
    fitToRoundedOutline(window, outline, 12, copy);
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(window.mask().isEmpty());
    EXPECT_EQ(cardFill(QColor(10, 20, 30, 100), compositor), QColor(10, 20, 30, 100));
}

TEST(RoundedWindowTest, WithNoQuestionToAskACompositorRuns)
{
    CompositorCheck compositor;
    EXPECT_TRUE(compositor.ask());
    QWidget window;
    window.resize(200, 100);
    // Starts with a mask, so that an empty one afterwards shows it was cleared.
    window.setMask(QRegion(0, 0, 10, 10));
    fitToRoundedOutline(window, QRectF(10, 10, 180, 80), 12, compositor);
    EXPECT_TRUE(window.mask().isEmpty());
    EXPECT_EQ(cardFill(QColor(10, 20, 30, 100), compositor), QColor(10, 20, 30, 100));
}
