/*
 * Checks how spoken or typed desktop names are brought into one comparable form. Cleaning folds
 * case, width and accents and turns other signs into single spaces; the spoken form then writes
 * number words as digits. Filler removal and number reading are tested on their own, and the last
 * test feeds broken and very long text to all of them but the cleaning step, which runs only
 * inside the spoken form there.
 */
#include "core/catalog/Normalizer.h"

#include "TextPrinting.h"
#include "support/Cases.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace vorlune;
using vorlune::test::expectEachText;
using vorlune::test::TextCase;

TEST(NormalizerTest, SpokenFormFoldsCleansAndWritesNumbersAsDigits)
{
    // A ten joins a following unit from 1 to 9, so "twenty first" gives 20 + 1 = 21 and "twenty
    // 05" gives 25, while "twenty ten" stays two numbers. Words that merely sound like numbers,
    // such as "for" or "to", are converted only when they are the whole text. Accent folding also
    // reaches other scripts: й becomes и, and ゴ becomes コ. The Arabic digit is kept but does not
    // join the ten.
    const TextCase cases[] = {
        {QStringLiteral("Twenty-First Desktop!"), QStringLiteral("21 desktop")},
        {QStringLiteral("Desktop #3"), QStringLiteral("desktop 3")},
        {QStringLiteral("Café Ｗｏｒｋ"), QStringLiteral("cafe work")},
        {QStringLiteral("for"), QStringLiteral("4")},
        {QStringLiteral("Too"), QStringLiteral("2")},
        {QStringLiteral("won"), QStringLiteral("1")},
        {QStringLiteral("ate"), QStringLiteral("8")},
        {QStringLiteral("for work"), QStringLiteral("for work")},
        {QStringLiteral("twenty to"), QStringLiteral("20 to")},
        {QStringLiteral("twenty one"), QStringLiteral("21")},
        {QStringLiteral("twenty-one"), QStringLiteral("21")},
        {QStringLiteral("twenty first"), QStringLiteral("21")},
        {QStringLiteral("twenty 1"), QStringLiteral("21")},
        {QStringLiteral("twenty 05"), QStringLiteral("25")},
        {QStringLiteral("ninety nine"), QStringLiteral("99")},
        {QStringLiteral("thirty"), QStringLiteral("30")},
        {QStringLiteral("twenty ten"), QStringLiteral("20 10")},
        {QStringLiteral("twenty zero"), QStringLiteral("20 0")},
        {QStringLiteral("twenty twenty"), QStringLiteral("20 20")},
        {QStringLiteral("one two"), QStringLiteral("1 2")},
        {QStringLiteral("one hundred"), QStringLiteral("1 hundred")},
        {QStringLiteral("second"), QStringLiteral("2")},
        {QStringLiteral("second monitor"), QStringLiteral("2 monitor")},
        {QStringLiteral("10th"), QStringLiteral("10")},
        {QStringLiteral("11th"), QStringLiteral("11th")},
        {QStringLiteral("zero"), QStringLiteral("0")},
        {QString(), QString()},
        {QStringLiteral("!!!"), QString()},
        {QStringLiteral("🚀🎉👩‍💻"), QString()},
        {QStringLiteral("  Ελληνικά   Γραφεία "), QStringLiteral("ελληνικα γραφεια")},
        {QStringLiteral("Рабочий стол"), QStringLiteral("рабочии стол")},
        {QStringLiteral("ＤＥＳＫＴＯＰ　３"), QStringLiteral("desktop 3")},
        {QStringLiteral("ｼｺﾞﾄ"), QStringLiteral("シコト")},
        {QStringLiteral("仕事・メール"), QStringLiteral("仕事 メール")},
        {QStringLiteral("Straße"), QStringLiteral("strasse")},
        {QStringLiteral("twenty ٣"), QStringLiteral("20 ٣")},
        {QStringLiteral("🚀 Launch"), QStringLiteral("launch")},
    };
    expectEachText(cases, Normalizer::spokenForm);
}

TEST(NormalizerTest, CleanFoldsWithoutConvertingNumbers)
{
    // Hyphen and double space both end up as one space, and the number words stay words.
    EXPECT_EQ(Normalizer::clean(u"Twenty-First  Desktop!"), QStringLiteral("twenty first desktop"));
    EXPECT_EQ(Normalizer::clean(u"\t--Ｍａｉｌ--\n"), QStringLiteral("mail"));
}

TEST(NormalizerTest, StripFillersRemovesLeadingPhrasesAndTrailingWords)
{
    // Leading phrases are removed repeatedly: "please", "switch to" and "the" go in turn, then the
    // trailing "desktop". A trailing "please" is not removed and so shields the "desktop" before
    // it. "space" goes only at the front, and "openness" stays because a phrase must end at a word
    // boundary.
    const TextCase cases[] = {
        {QStringLiteral("switch to the work desktop"), QStringLiteral("work")},
        {QStringLiteral("please switch to the work desktop"), QStringLiteral("work")},
        {QStringLiteral("switch to the work desktop please"), QStringLiteral("work desktop please")},
        {QStringLiteral("please go to desktop"), QString()},
        {QStringLiteral("show me space 2"), QStringLiteral("2")},
        {QStringLiteral("the the office"), QStringLiteral("office")},
        {QStringLiteral("open"), QString()},
        {QStringLiteral("openness"), QStringLiteral("openness")},
        {QStringLiteral("mail space screen desktop"), QStringLiteral("mail space")},
        {QStringLiteral("switch over to mail"), QStringLiteral("mail")},
        {QString(), QString()},
    };
    expectEachText(cases, Normalizer::stripFillers);
}

TEST(NormalizerTest, FillerPhrasesAreTriedLongestFirstInStoredOrder)
{
    // Length decides the order, from 14 characters down to 3, and equal lengths are not sorted
    // alphabetically. If "show" were tried before "show me", a stray "me" would be left over.
    const QStringList expected{"switch over to", "take me to", "switch to", "jump to", "move to",
                               "open up",        "show me",    "desktop",   "screen",  "please",
                               "go to",          "space",      "open",      "show",    "the"};
    EXPECT_EQ(Normalizer::fillerPhrases(), expected);
    EXPECT_EQ(Normalizer::unitsTable().size(), 26);
    EXPECT_EQ(Normalizer::ordinalsTable().size(), 30);
    EXPECT_EQ(Normalizer::tensTable().size(), 8);
}

TEST(NormalizerTest, IntegerValueReadsOnlyWholeAsciiNumbersInRange)
{
    EXPECT_EQ(Normalizer::integerValue(u" 12 "), 12);
    EXPECT_EQ(Normalizer::integerValue(u"\t007"), 7);
    // This is the largest value that fits in 64 signed bits. One more, in the list below, must
    // give no value instead of wrapping round.
    EXPECT_EQ(Normalizer::integerValue(u"9223372036854775807"), std::numeric_limits<qint64>::max());
    // Signs, inner spaces, trailing letters and digits outside ASCII all make the text no number,
    // even where Unicode calls them digits.
    const QString absent[] = {QStringLiteral("12a"), QStringLiteral("-3"), QString(), QStringLiteral("  "),
                              QStringLiteral("99999999999999999999"), QStringLiteral("9223372036854775808"),
                              QStringLiteral("٣"), QStringLiteral("１２"), QStringLiteral("1 2")};
    for (const QString &text : absent) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(Normalizer::integerValue(text), std::nullopt);
    }
}

TEST(NormalizerTest, BadInputGivesAnAnswer)
{
    // Half a surrogate pair is not a valid character. It is treated like any other separator:
    // dropped at the start, one space in the middle.
    const QString loneHigh = QString(QChar(0xD800)) + QStringLiteral("abc");
    const QString loneLow = QStringLiteral("x") + QChar(0xDC00) + QStringLiteral("y");
    // The literal is split before "b" because the hex escape would otherwise take that letter as a
    // digit. The embedded null must not end the text, so "d" has to survive.
    const QString controls = QStringLiteral("a\x01\x02" "b\x7f") + QChar(0x200B) + QStringLiteral("c\u0000d");
    EXPECT_EQ(Normalizer::spokenForm(loneHigh), QStringLiteral("abc"));
    EXPECT_EQ(Normalizer::spokenForm(loneLow), QStringLiteral("x y"));
    EXPECT_EQ(Normalizer::spokenForm(controls), QStringLiteral("a b c d"));
    const QString huge = QStringLiteral("twenty one é ").repeated(1000);
    const QString spoken = Normalizer::spokenForm(huge);
    EXPECT_TRUE(spoken.startsWith(QStringLiteral("21 e 21 e")));
    // 10000 digits overflow long before the end, and the answer is still an absent value.
    EXPECT_EQ(Normalizer::integerValue(QString(10000, QLatin1Char('9'))), std::nullopt);
    // All 2500 leading fillers have to go, so the removal may not stop after a fixed number of
    // passes.
    EXPECT_EQ(Normalizer::stripFillers(QStringLiteral("the ").repeated(2500)), QString());
}
