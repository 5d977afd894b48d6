/*
 * Checks how a desktop's symbol, fallback text and fill colour are chosen, then what is painted
 * from them. The choices are compared as values. The painting tests draw into small transparent
 * images and compare them whole, count their light pixels or measure where those lie. Painting
 * needs the icon font, so these tests call loadFont first and are skipped when it fails.
 */
#include <gtest/gtest.h>

#include "Vorlune/widgets/DesktopIcon.h"
#include "Vorlune/widgets/DesktopTestSupport.h"
#include "core/catalog/DesktopRecord.h"
#include "core/catalog/SymbolArtwork.h"

#include <QImage>
#include <QPainter>

namespace vorlune::app {
namespace {

// A stored desktop is blue.
Desktop iconDesktopWith(std::optional<QString> name, std::optional<QString> icon, int number = 3)
{
    // The test is whether a value is present, not whether it is empty: QString() as a name still
    // brings the colour. With both absent the colour is absent too, and userDesktop then makes no
    // record.
    const auto colour = name || icon ? std::optional(QStringLiteral("#3366CC")) : std::nullopt;
    return app::test::userDesktop(name, colour, icon, number);
}

// Starts from a transparent image, so two results are equal only if the marks themselves are drawn
// alike.
QImage drawn(const std::optional<QString> &symbol, const QString &fallback)
{
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    DesktopIcon::paintMark(painter, QRectF(0, 0, 64, 64), symbol, fallback, QColor(0x33, 0x66, 0xCC));
    return image;
}

// Counts the light pixels of the glyph. The fill #3366CC has a grey value of (51*11 + 102*16 +
// 204*5) / 32 = 100 and a transparent pixel has 0, so both stay below the limit of 200.
int inkPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qGray(image.pixel(x, y)) > 200 ? 1 : 0;
    return count;
}

TEST(DesktopIconTest, TheTrayShowsOnlyAChosenSymbolAndListsAlsoTheNamesOwn)
{
    const Desktop unnamed = iconDesktopWith(std::nullopt, std::nullopt);
    EXPECT_EQ(DesktopIcon::symbolOf(unnamed, DesktopIcon::Symbol::chosen), std::nullopt);
    // The automatic symbol appears only when asked for; the same desktop gives nothing under the
    // stricter choice above.
    EXPECT_EQ(DesktopIcon::symbolOf(unnamed, DesktopIcon::Symbol::chosenOrAutomatic), QStringLiteral("square.dashed"));
    const Desktop chosen = iconDesktopWith(QString(), QStringLiteral("house"));
    EXPECT_EQ(DesktopIcon::symbolOf(chosen, DesktopIcon::Symbol::chosen), QStringLiteral("house"));
}

TEST(DesktopIconTest, ADesktopWithoutANameFallsBackToItsNumberAndANamedOneToItsInitial)
{
    EXPECT_EQ(DesktopIcon::fallbackText(iconDesktopWith(std::nullopt, std::nullopt, 4)), QStringLiteral("4"));
    EXPECT_EQ(DesktopIcon::fallbackText(iconDesktopWith(QStringLiteral("mail"), std::nullopt)), QStringLiteral("M"));
    // A record kept only for an icon or colour has a blank name: the number stays.
    EXPECT_EQ(DesktopIcon::fallbackText(iconDesktopWith(QString(), QStringLiteral("house"), 5)), QStringLiteral("5"));
}

TEST(DesktopIconTest, AChosenColourFillsEverywhereAndANameGivesOneOnlyWhereDerivedColoursShow)
{
    // A marker colour passed as the fallback: getting it back means that no fill was found.
    const QColor none(1, 2, 3);
    const Desktop chosen = app::test::userDesktop(QStringLiteral("Mail"), QStringLiteral("#3366CC"));
    EXPECT_EQ(DesktopIcon::fillOf(chosen, none), QColor(0x33, 0x66, 0xCC));
    EXPECT_EQ(DesktopIcon::chosenFillOf(chosen), QColor(0x33, 0x66, 0xCC));

    const Desktop named = app::test::userDesktop(QStringLiteral("Mail"));
    // The colour derived from a name is not pinned to a value; it only has to differ from the
    // marker.
    EXPECT_NE(DesktopIcon::fillOf(named, none), none);
    EXPECT_EQ(DesktopIcon::chosenFillOf(named), std::nullopt);

    // QColor itself knows "blue" as a name, yet it counts as unreadable here. The desktop does not
    // go on to a colour derived from "Mail" either: a stored colour that cannot be read gives the
    // fallback.
    const Desktop unreadable = app::test::userDesktop(QStringLiteral("Mail"), QStringLiteral("blue"));
    EXPECT_EQ(DesktopIcon::fillOf(unreadable, none), none);
    EXPECT_EQ(DesktopIcon::chosenFillOf(unreadable), std::nullopt);
    EXPECT_EQ(DesktopIcon::fillOf(app::test::userDesktop(std::nullopt), none), none);
}

TEST(DesktopIconTest, DrawsTheSymbolsArtworkAndTheFallbackForAnUnknownSymbol)
{
    if (!DesktopIcon::loadFont())
        GTEST_SKIP() << "fonts-material-design-icons-iconfont is not installed";
    EXPECT_TRUE(DesktopIcon::hasArtwork(u"house"));
    EXPECT_FALSE(DesktopIcon::hasArtwork(u"no.such.symbol"));
    const QImage house = drawn(QStringLiteral("house"), QStringLiteral("7"));
    const QImage unknown = drawn(QStringLiteral("no.such.symbol"), QStringLiteral("7"));
    const QImage seven = drawn(std::nullopt, QStringLiteral("7"));
    // The unknown symbol has to match a mark drawn with no symbol at all, pixel for pixel.
    EXPECT_EQ(unknown, seven);
    EXPECT_NE(house, seven);
    // The glyph is drawn large enough to be seen, and it is not a filled square.
    EXPECT_GT(inkPixels(house), 64 * 64 / 10);
    // Of the 4096 pixels, more than 409 and fewer than 2048 must be light.
    EXPECT_LT(inkPixels(house), 64 * 64 / 2);
}

TEST(DesktopIconTest, TheGlyphSitsInTheMiddleOfItsSquare)
{
    if (!DesktopIcon::loadFont())
        GTEST_SKIP() << "fonts-material-design-icons-iconfont is not installed";
    const QImage house = drawn(QStringLiteral("square.fill"), QString());
    // Starts as a null rectangle, which adds nothing to a union, and grows into the bounding box
    // of the light pixels. If nothing was drawn, its centre stays near 0 and the checks against 32
    // fail.
    QRect ink;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if (qGray(house.pixel(x, y)) > 200)
                ink |= QRect(x, y, 1, 1);
    EXPECT_NEAR(ink.center().x(), 32, 3);
    EXPECT_NEAR(ink.center().y(), 32, 3);
}

// The pencil on the tiles and the full-size header is the icon font's edit glyph,
// not lines that read as an arrow.
TEST(DesktopIconTest, ThePencilIsTheIconFontsEditGlyph)
{
    if (!DesktopIcon::loadFont())
        GTEST_SKIP() << "fonts-material-design-icons-iconfont is not installed";
    const SymbolArtwork::Glyph *glyph = SymbolArtwork::glyphFor(u"pencil");
    ASSERT_NE(glyph, nullptr);
    EXPECT_EQ(QStringView(glyph->material), u"edit");
    // Takes a plain function pointer, so the lambdas passed in must not capture anything. The box
    // from 4 to 28 leaves a margin of 4 pixels on each side of the image.
    const auto paint = [](void (*draw)(QPainter &, const QRectF &)) {
        QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        draw(painter, QRectF(4, 4, 24, 24));
        return image;
    };
    const QImage pencil = paint([](QPainter &painter, const QRectF &box) {
        DesktopIcon::paintPencil(painter, box, Qt::white);
    });
    const QImage edit = paint([](QPainter &painter, const QRectF &box) {
        DesktopIcon::paintSymbol(painter, box, u"pencil", Qt::white);
    });
    // More than 51 of the 1024 pixels must be light; otherwise two blank images would pass the
    // comparison below.
    EXPECT_GT(inkPixels(pencil), 32 * 32 / 20);
    EXPECT_EQ(pencil, edit);
}

} // namespace
} // namespace vorlune::app
