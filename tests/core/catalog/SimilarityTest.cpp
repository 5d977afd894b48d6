/*
 * Checks the text measures in Similarity against fixed tables: edit distance and its ratio,
 * Jaro-Winkler and word overlap. Rows run under a trace that names their pair of texts, so a
 * failure points at its row. The last test measures character sequences taken from an Alphabet and
 * expects exactly the numbers the text overloads give.
 */
#include "core/catalog/Similarity.h"

#include "TextPrinting.h"

#include <gtest/gtest.h>

#include <span>

using namespace vorlune;

namespace {

// Two texts and a measure expected between them.
struct MeasuredPair {
    QString a;
    QString b;
    double expected;
};

// How a failure names the pair of texts it was measuring.
std::string pairName(const QString &a, const QString &b)
{
    return (a + QStringLiteral(" / ") + b).toStdString();
}

// The trace lives for one pass of the loop, so a failure inside check carries the name of its own
// pair and no other.
template <typename Check>
void checkEachPair(std::span<const MeasuredPair> cases, Check &&check)
{
    for (const MeasuredPair &c : cases) {
        SCOPED_TRACE(pairName(c.a, c.b));
        check(c);
    }
}

} // namespace

TEST(SimilarityTest, EditDistanceCountsNeighbourSwapsOnce)
{
    // The ratio is one minus the distance over the longer text's length in characters: flaw to
    // lawn takes 2 edits over 4, giving 0.5. Turning ca into abc costs 3, because letters that
    // were swapped are not edited again; a distance that allowed an insertion between them would
    // say 2.
    const struct {
        QString a;
        QString b;
        int distance;
        double ratio;
    } cases[] = {
        {"ab", "ba", 1, 0.5},
        {"flaw", "lawn", 2, 0.5},
        {"abc", "abd", 1, 2.0 / 3.0},
        {"ca", "abc", 3, 0.0},
        {"", "", 0, 1.0},
        {"", "a", 1, 0.0},
        {"kitten", "sitting", 3, 1.0 - 3.0 / 7.0},
        // One character each: a letter with a combining accent equals the composed letter.
        {QStringLiteral("cafe\u0301"), QStringLiteral("café"), 0, 1.0},
        {QStringLiteral("👩‍💻 dev"), QStringLiteral("👨‍💻 dev"), 1, 1.0 - 1.0 / 5.0},
        {QStringLiteral("Αθήνα"), QStringLiteral("Αθηνα"), 1, 0.8},
        {QStringLiteral("москва"), QStringLiteral("моксва"), 1, 1.0 - 1.0 / 6.0},
        {QStringLiteral("ガッコウ"), QStringLiteral("ガコッウ"), 1, 0.75},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(pairName(c.a, c.b));
        EXPECT_EQ(Similarity::editDistance(c.a, c.b), c.distance);
        EXPECT_DOUBLE_EQ(Similarity::editRatio(c.a, c.b), c.ratio);
    }
}

TEST(SimilarityTest, JaroWinklerMatchesKnownValues)
{
    // For martha and marhta, 6 matches and one transposition give (1 + 1 + 5/6) / 3 = 0.9444, and
    // the shared prefix of 3 adds 3 × 0.1 × 0.0556. The texts ab and ba score 0, since letters
    // this close to the ends of short texts match in the same place or not at all.
    const MeasuredPair cases[] = {
        {"martha", "marhta", 0.9611},
        {"dixon", "dicksonx", 0.8133},
        {"ab", "ba", 0.0},
        {"", "", 1.0},
        {"", "a", 0.0},
        {"a", "", 0.0},
        {"same", "same", 1.0},
        {QStringLiteral("e\u0301te\u0301"), QStringLiteral("été"), 1.0},
    };
    checkEachPair(cases, [](const MeasuredPair &c) {
        // The table is rounded to four places, so half a unit of the last place is allowed.
        EXPECT_NEAR(Similarity::jaroWinkler(c.a, c.b), c.expected, 0.00005);
    });
}

TEST(SimilarityTest, WordOverlapDividesByTheLargerSet)
{
    // Repeated words count once, so "a a" against "a" is 1 of 1. Two blank texts give 0 here,
    // while the other measures call two empty texts equal.
    const MeasuredPair cases[] = {
        {"work mail", "mail", 0.5},
        {"a a", "a", 1.0},
        {"a b", "b c", 0.5},
        {"   ", "  ", 0.0},
        {"", "", 0.0},
        {QStringLiteral("caf\u00e9 bar"), QStringLiteral("cafe\u0301"), 0.5},
    };
    checkEachPair(cases, [](const MeasuredPair &c) { EXPECT_DOUBLE_EQ(Similarity::wordOverlap(c.a, c.b), c.expected); });
}

TEST(SimilarityTest, LongAndBrokenTextsGiveAnAnswer)
{
    const QString longText(10000, QLatin1Char('x'));
    // One x is kept, one becomes y and 9998 are deleted.
    EXPECT_EQ(Similarity::editDistance(longText, u"xy"), 9999);
    EXPECT_GT(Similarity::jaroWinkler(longText, u"xy"), 0.0);
    // Ends in a low surrogate with no high one before it, so the text is not valid UTF-16, yet it
    // must still equal itself.
    const QString loneSurrogates = QString(QChar(0xD800)) + QChar(0xDFFF) + QChar(0xDC00);
    EXPECT_EQ(Similarity::editDistance(loneSurrogates, loneSurrogates), 0);
    EXPECT_EQ(Similarity::editDistance(QStringLiteral("a\r\nb"), QStringLiteral("a\nb")), 1);
    EXPECT_EQ(Similarity::editDistance(QStringLiteral("é\r\n"), QStringLiteral("e\u0301\r\n")), 0);
}

TEST(SimilarityTest, CharacterSequencesGiveTheSameMeasuresAsTexts)
{
    const QString texts[] = {"", "mail", "work mail", "mail mail work", QStringLiteral("cafe creme"),
                             QStringLiteral("γραφειο 2"), QStringLiteral("👩‍💻 dev 👩‍💻"), "a b c d"};
    for (const QString &a : texts) {
        for (const QString &b : texts) {
            SCOPED_TRACE(pairName(a, b));
            // Both sequences come from the same Alphabet, and each pair starts with a fresh one.
            Similarity::Alphabet alphabet;
            const auto ca = alphabet.characters(a);
            const auto cb = alphabet.characters(b);
            // The comparison is exact even for doubles, so a mere rounding difference between the
            // overloads fails.
            EXPECT_EQ(Similarity::wordOverlap(ca, cb), Similarity::wordOverlap(a, b));
            EXPECT_EQ(Similarity::editRatio(ca, cb), Similarity::editRatio(a, b));
            EXPECT_EQ(Similarity::jaroWinkler(ca, cb), Similarity::jaroWinkler(a, b));
        }
    }
}
