/*
 * Checks the text helpers in UnicodeText: folding for comparison, counting characters as a reader
 * sees them, and the canonical form. Fixed tables cover several scripts, emoji and broken UTF-16.
 * The last test holds fold() to the result of foldWholeText(), on a first call and on a repeated
 * one.
 */
#include "core/catalog/UnicodeText.h"

#include "TextPrinting.h"
#include "support/Cases.h"

#include <gtest/gtest.h>

using namespace vorlune;
using vorlune::test::expectEachText;
using vorlune::test::TextCase;

TEST(UnicodeTextTest, FoldRemovesCaseDiacriticsAndWidth)
{
    // Folding can change the length: ß and ẞ both become ss. Half-width ｶﾞ turns into full-width
    // カ, because the voicing mark goes as a diacritic does. Korean syllables and joined emoji come
    // through as they were.
    const TextCase cases[] = {
        {"MiXeD", "mixed"},
        {QStringLiteral("Crème BRÛLÉE"), QStringLiteral("creme brulee")},
        {QStringLiteral("e\u0301"), QStringLiteral("e")},
        {QStringLiteral("Straße ẞ"), QStringLiteral("strasse ss")},
        {QStringLiteral("İstanbul"), QStringLiteral("istanbul")},
        {QStringLiteral("ΆΈΉ ΣΟΦΊΑ"), QStringLiteral("αεη σοφια")},
        {QStringLiteral("Ёлка Й"), QStringLiteral("елка и")},
        {QStringLiteral("ＡＢＣ１２３"), QStringLiteral("abc123")},
        {QStringLiteral("ｶﾞｯｺｳ"), QStringLiteral("カッコウ")},
        {QStringLiteral("ガッコウ"), QStringLiteral("カッコウ")},
        {QStringLiteral("한국어"), QStringLiteral("한국어")},
        {QStringLiteral("👩‍💻🚀"), QStringLiteral("👩‍💻🚀")},
        {QString(), QString()},
    };
    expectEachText(cases, UnicodeText::fold);
}

TEST(UnicodeTextTest, CharactersAreGraphemeClusters)
{
    // The family emoji is four people and three joiners but one character, and four regional
    // indicators pair up into two flags. A carriage return with its line feed counts once, so
    // "a\r\nb" has 3. A lone surrogate counts as a character of its own.
    const struct {
        QString text;
        qsizetype count;
    } cases[] = {
        {"", 0},
        {"abc", 3},
        {"a\r\nb", 3},
        {QStringLiteral("e\u0301"), 1},
        {QStringLiteral("👩‍👩‍👧‍👦"), 1},
        {QStringLiteral("🇯🇵🇬🇷"), 2},
        {QStringLiteral("👍🏽"), 1},
        {QStringLiteral("한국어"), 3},
        {QStringLiteral("\u1100\u1161\u11A8"), 1},
        {QStringLiteral("ｶﾞ"), 1},
        {QStringLiteral("Ωμέγα"), 5},
        {QString(QChar(0xD800)) + QStringLiteral("a") + QChar(0xDC00), 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(UnicodeText::characterCount(c.text), c.count);
    }
}

TEST(UnicodeTextTest, CanonicalFormMakesEquivalentTextsEqual)
{
    EXPECT_EQ(UnicodeText::canonical(QStringLiteral("e\u0301")), QStringLiteral("é"));
    EXPECT_EQ(UnicodeText::canonical(QStringLiteral("\u1100\u1161")), QStringLiteral("가"));
    // Half-width ｶ stays as it is: width is removed by fold(), not by the canonical form.
    EXPECT_EQ(UnicodeText::canonical(QStringLiteral("ｶ")), QStringLiteral("ｶ"));
    EXPECT_TRUE(UnicodeText::isCanonical(QStringLiteral("é")));
    EXPECT_FALSE(UnicodeText::isCanonical(QStringLiteral("e\u0301")));
}

// fold() learns single code points; texts whose code points act on their
// neighbours must still fold as a whole.
TEST(UnicodeTextTest, FoldingByCodePointAgreesWithFoldingTheWholeText)
{
    // Among these are Korean and Tamil parts that join into one code point, and a q whose dot
    // above comes before its dot below, an order that normalization reverses. Taking each code
    // point alone would miss such effects.
    const QString texts[] = {
        QStringLiteral("Crème Brûlée Ｗｏｒｋ"),
        QStringLiteral("\u1100\u1161\u11A8 \uAC00\u11A8 한국어"),
        QStringLiteral("\u0BC6\u0BBE \u0B95\u0BCA"),
        QStringLiteral("\u0915\u093C\u093F \u0928\u093F"),
        QStringLiteral("a\u0323\u0302 q\u0307\u0323"),
        QStringLiteral("ｶﾞｯｺｳ ガッコウ"),
        QStringLiteral("ΣΊΣΥΦΟΣ ﬁ ﬀ Straße ǰ ΐ"),
        QStringLiteral("İIıi Ⅻ ① ¼ x²"),
        QStringLiteral("👩‍💻 🇯🇵 👍🏽 \U0001D400"),
        QString(QChar(0xD800)) + QStringLiteral("é") + QChar(0xDC00),
        QStringLiteral("\u0F71\u0F72\u0F7F \u0345Α"),
    };
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        // Twice: the second time every code point is already known.
        EXPECT_EQ(UnicodeText::fold(text), UnicodeText::foldWholeText(text));
        EXPECT_EQ(UnicodeText::fold(text), UnicodeText::foldWholeText(text));
    }
}
