/*
 * Checks that RgbColor reads six-digit hex texts, refuses malformed ones, and writes colours back
 * in upper case with a leading hash. The table test goes through both directions, while the second
 * test looks at the separate components and at rounding.
 */
#include "core/common/HexColor.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace vorlune;

TEST(HexColorTest, ReadsColourTexts)
{
    struct Case {
        QString text;
        std::optional<QString> hex; // the colour written back, or no colour
    };
    // A sign may fill one of the six places: "+12345" reads as 012345. A negative zero passes, but
    // a value below zero does not.
    const Case cases[] = {
        {"#4FB6A5", "#4FB6A5"},
        {"  #4fb6a5\n", "#4FB6A5"},
        {"4fb6a5", "#4FB6A5"},
        {"+12345", "#012345"},
        {"-00000", "#000000"},
        {"-00001", std::nullopt},
        {"#FFF", std::nullopt},
        {"#1234567", std::nullopt},
        {"", std::nullopt},
        {"#", std::nullopt},
        {"##4FB6A5", std::nullopt},
        {"#4FB6AG", std::nullopt},
        {"#4FB 65", std::nullopt},
        {QString::fromUtf8("#4FB6A" "\xCC\x81"), std::nullopt}, // a combining mark makes five characters
        {QString::fromUtf8("#" "\xEF\xBC\x94" "FB6A5"), std::nullopt}, // full-width digit
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const auto color = RgbColor::fromHex(c.text);
        EXPECT_EQ(color ? std::optional<QString>(color->hexString()) : std::nullopt, c.hex);
        if (color) {
            EXPECT_EQ(color->alpha, 1.0);
        }
    }
}

TEST(HexColorTest, SplitsComponentsAndRoundsHalvesUp)
{
    const auto color = RgbColor::fromHex(u"#FF8000");
    // Stops here on failure, as the lines below dereference the optional.
    ASSERT_TRUE(color);
    EXPECT_DOUBLE_EQ(color->red, 1.0);
    EXPECT_DOUBLE_EQ(color->green, 128 / 255.0);
    EXPECT_DOUBLE_EQ(color->blue, 0.0);
    // 0.5 * 255 is 127.5, which rounds up to 128, hex 80.
    EXPECT_EQ((RgbColor{0.5, 0.5, 0.5, 1}.hexString()), QStringLiteral("#808080"));
    // Not-a-number is written as 0.
    EXPECT_EQ((RgbColor{std::nan(""), 0, 0, 1}.hexString()), QStringLiteral("#000000"));
}
