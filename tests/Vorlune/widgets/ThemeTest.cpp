/*
 * Checks the theme's colours as style sheet text and as values with a changed alpha.
 */
#include "Vorlune/widgets/Theme.h"

#include <gtest/gtest.h>

using namespace vorlune::app;

TEST(ThemeTest, StyleSheetColoursCarryEveryChannel)
{
    // Alpha is written from 0 to 255, not as a fraction: 153 is 0.6 of 255.
    EXPECT_EQ(Theme::css(Theme::secondaryText), QStringLiteral("rgba(235,235,245,153)"));
    EXPECT_EQ(Theme::css(Theme::primaryText), QStringLiteral("rgba(245,245,247,255)"));
    // A colour made from hue and saturation is written by its red, green and blue.
    EXPECT_EQ(Theme::css(QColor::fromHsv(0, 255, 255)), QStringLiteral("rgba(255,0,0,255)"));
}

TEST(ThemeTest, WithAlphaKeepsTheHueAndMatchesTheSameColourWrittenOut)
{
    // Ties two constants together: changing `primaryText` alone breaks this line.
    EXPECT_EQ(Theme::withAlpha(Theme::primaryText, 30), Theme::hairline);
    EXPECT_EQ(Theme::withAlpha(Theme::shadow, 115), QColor(0, 0, 0, 115));
    EXPECT_EQ(Theme::withAlpha(Theme::secondaryText, 255), QColor(235, 235, 245));
}

TEST(ThemeTest, SecondaryTextIsTheLabelGreyAtSixtyPercent)
{
    QColor label(235, 235, 245);
    label.setAlphaF(0.6f);
    EXPECT_EQ(Theme::secondaryText, label);
}
