/*
 * Checks the text, colour and width of a desktop's mark, and that a caret's blinking follows the
 * visibility of its window. The results are read from functions and widget state, without
 * comparing drawn pixels.
 */
#include <gtest/gtest.h>

#include "Vorlune/widgets/Caret.h"
#include "Vorlune/widgets/DesktopGlyph.h"
#include "Vorlune/widgets/DesktopTestSupport.h"
#include "core/catalog/DesktopRecord.h"

namespace vorlune::app {
namespace {

Desktop glyphDesktopWith(std::optional<QString> name, std::optional<QString> colour, int number = 2)
{
    return app::test::userDesktop(name, colour, std::nullopt, number);
}

TEST(DesktopGlyphTest, MarksANamedDesktopWithItsFirstLetterOnItsColour)
{
    const Desktop named = glyphDesktopWith(QStringLiteral("mail"), QStringLiteral("#3366CC"));
    EXPECT_EQ(DesktopGlyph::text(named), QStringLiteral("M"));
    EXPECT_EQ(DesktopGlyph::color(named), QColor(0x33, 0x66, 0xCC));
    // With neither name nor colour there is no stored record, so the mark is the desktop's number.
    EXPECT_EQ(DesktopGlyph::text(glyphDesktopWith(std::nullopt, std::nullopt, 3)), QStringLiteral("3"));
}

TEST(DesktopGlyphTest, WithoutAUsableColourTheMarkIsDimmedGrey)
{
    // A colour that cannot be read and a missing colour must end the same way.
    for (const auto &desktop : {glyphDesktopWith(QStringLiteral("Mail"), QStringLiteral("not-a-colour")),
                                glyphDesktopWith(std::nullopt, std::nullopt)}) {
        EXPECT_FALSE(DesktopGlyph::hasColor(desktop));
        EXPECT_LT(DesktopGlyph::color(desktop).alphaF(), 0.5);
    }
}

TEST(DesktopGlyphTest, IsSixPointsWiderThanItsSize)
{
    DesktopGlyph glyph(glyphDesktopWith(QStringLiteral("Mail"), std::nullopt), 16);
    // The size given is 16, and 16 + 6 = 22.
    EXPECT_EQ(glyph.sizeHint().width(), 22);
}

TEST(CaretTest, BlinksOnlyWhileOnScreen)
{
    QWidget window;
    // The window is the parent and deletes the caret. Being a child, the caret is shown and hidden
    // along with it.
    auto *caret = new Caret(true, &window);
    EXPECT_FALSE(caret->isBlinking());
    window.show();
    EXPECT_TRUE(caret->isBlinking());
    window.hide();
    EXPECT_FALSE(caret->isBlinking());
    // Hiding pauses the blinking but leaves the caret switched on.
    EXPECT_TRUE(caret->isOn());
}

} // namespace
} // namespace vorlune::app
