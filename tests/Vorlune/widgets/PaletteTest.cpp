/*
 * Checks the colour helpers in both directions: hex text is read into a colour, and colours are
 * written back as hex text. The two meet in the palette test, where `hexString` is the yardstick
 * for the fixed colours.
 */
#include "Vorlune/widgets/Palette.h"

#include <gtest/gtest.h>

using namespace vorlune::app;

TEST(PaletteTest, ColourTextsParseAsTheSharedReaderSays)
{
    const auto teal = colorFromHex(u"#4FB6A5");
    ASSERT_TRUE(teal);
    EXPECT_EQ(teal->red(), 0x4F);
    EXPECT_EQ(teal->green(), 0xB6);
    EXPECT_EQ(teal->blue(), 0xA5);
    EXPECT_EQ(teal->alphaF(), 1.0f);
    // Surrounding white space, the case of the digits and a missing # make no difference to the
    // colour read.
    EXPECT_EQ(colorFromHex(u" \n#4fb6a5\t"), teal);
    EXPECT_EQ(colorFromHex(u"4FB6A5"), teal);
    for (const char16_t *bad : {u"#FFF", u"#1234567", u"", u"#", u"##4FB6A5", u"#4FB6G5", u"-12345"})
        EXPECT_FALSE(colorFromHex(bad)) << QString::fromUtf16(bad).toStdString();
    // A sign takes one of the six places, leaving five digits: +12345 reads as 0x012345, so blue
    // is 0x45.
    EXPECT_EQ(colorFromHex(u"+12345")->blue(), 0x45);
    // Minus zero is still zero and so passes, while -12345 above is refused.
    EXPECT_EQ(colorFromHex(u"-00000"), QColor(Qt::black));
}

TEST(PaletteTest, HexStringWritesUpperCaseDigitsAndBlackForNoColour)
{
    EXPECT_EQ(hexString(*colorFromHex(u"#4fb6a5")), QStringLiteral("#4FB6A5"));
    // Half of 255 is 127.5, which rounds up to 128, hence 80 for red.
    EXPECT_EQ(hexString(QColor::fromRgbF(0.5f, 0, 1)), QStringLiteral("#8000FF"));
    EXPECT_EQ(hexString(QColor::fromHsvF(0, 0, 1)), QStringLiteral("#FFFFFF"));
    EXPECT_EQ(hexString(QColor()), QStringLiteral("#000000"));
}

TEST(PaletteTest, PaletteColoursAreOpaqueAndAccentIsAmber)
{
    EXPECT_EQ(hexString(Palette::accent()), QStringLiteral("#F2A33C"));
    EXPECT_EQ(Palette::accent(), Palette::amber());
    EXPECT_EQ(hexString(Palette::teal()), QStringLiteral("#4FB6A5"));
    EXPECT_EQ(hexString(Palette::coral()), QStringLiteral("#E0574B"));
    EXPECT_EQ(hexString(Palette::inkNS()), QStringLiteral("#0E1116"));
    EXPECT_EQ(Palette::tealNS(), Palette::teal());
    for (const QColor *c : {&Palette::amber(), &Palette::teal(), &Palette::coral(), &Palette::inkNS()})
        EXPECT_EQ(c->alphaF(), 1.0f);
}
