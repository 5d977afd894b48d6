/*
 * Checks the keyword table behind the symbol search and the results the search gives. The first
 * test pins the table's size and the form of its rows, and the others cover the order of hits, the
 * defaults shown for a blank query, and limits and odd input. Results are compared as lists, so
 * their order counts as well as their content.
 */
#include "core/catalog/SymbolSearch.h"

#include "TextPrinting.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace vorlune;

TEST(SymbolSearchTest, TableHasTheStatedShape)
{
    const auto &table = SymbolSearch::keywordTable();
    EXPECT_EQ(table.size(), 479);
    // The two tallies add up to the table's size, 401 + 78 = 479, so a row with any other number
    // of symbols makes the test fail.
    int withThree = 0;
    int withTwo = 0;
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        EXPECT_EQ(it.key(), it.key().toLower());
        EXPECT_GE(it.key().size(), 1);
        EXPECT_LE(it.key().size(), 12);
        // A set as large as the list means that the row names no symbol twice.
        EXPECT_EQ(QSet<QString>(it.value().cbegin(), it.value().cend()).size(), it.value().size());
        withThree += it.value().size() == 3;
        withTwo += it.value().size() == 2;
    }
    EXPECT_EQ(withThree, 401);
    EXPECT_EQ(withTwo, 78);
    EXPECT_EQ(SymbolSearch::symbolCount(), 610);
    EXPECT_EQ(SymbolSearch::defaultSymbols().size(), 30);
    EXPECT_EQ(table.value("office2"), (QStringList{"chair.lounge", "desktopcomputer", "lamp.desk"}));
    EXPECT_EQ(table.value("real estate"), (QStringList{"house.fill", "building.2", "key"}));
    EXPECT_EQ(table.value("x"), (QStringList{"xmark", "at", "bubble.left"}));
}

TEST(SymbolSearchTest, SearchOrdersExactPrefixWordsContainedAndSymbolNames)
{
    // The limit cuts the ordered list from the end: car has 13 hits, and with a limit of 4 the
    // first four remain. Case, full-width letters and extra spaces make no difference. The query
    // has to be found in a keyword or symbol name and not the reverse, so homework finds nothing
    // although home does.
    const struct {
        QString query;
        qsizetype limit;
        QStringList expected;
    } cases[] = {
        {"home", 30, {"house", "house.fill", "house.circle"}},
        {"HOME", 30, {"house", "house.fill", "house.circle"}},
        {QStringLiteral("ＨＯＭＥ"), 30, {"house", "house.fill", "house.circle"}},
        {"car", 30, {"car", "car.fill", "car.side", "car.2", "suit.club", "suit.spade",
                     "rectangle.portrait.on.rectangle.portrait", "cart", "cart.fill", "cart.badge.plus",
                     "creditcard", "menucard", "train.side.front.car"}},
        {"car", 4, {"car", "car.fill", "car.side", "car.2"}},
        {"sun", 30, {"sun.max", "sun.max.fill", "sunrise", "cloud.sun", "sun.horizon", "thermometer.sun"}},
        {"music studio", 30, {"music.note", "music.note.list", "headphones"}},
        {"  Music   Studio ", 30, {"music.note", "music.note.list", "headphones"}},
        {"homework", 30, {}},
        {"xy", 30, {}},
        {"!!!", 30, {}},
        {"email", 30, {"envelope", "envelope.fill", "paperplane", "envelope.open", "envelope.badge"}},
        {"inbox", 30, {"tray", "tray.fill", "tray.full", "tray.and.arrow.down", "tray.full.fill"}},
        {"mail", 0, {}},
        {QStringLiteral("Ωμέγα"), 30, {}},
        {QStringLiteral("🚀"), 30, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        EXPECT_EQ(SymbolSearch::search(c.query, c.limit), c.expected);
    }
}

TEST(SymbolSearchTest, EmptyQueryGivesEveryDefaultWhateverTheLimit)
{
    // A query of nothing but white space counts as empty, and even a limit of 0 does not shorten
    // the defaults.
    EXPECT_EQ(SymbolSearch::search(u"", 5), SymbolSearch::defaultSymbols());
    EXPECT_EQ(SymbolSearch::search(u" \t\n", 0), SymbolSearch::defaultSymbols());
    EXPECT_EQ(SymbolSearch::defaultSymbols().front(), "house");
    EXPECT_EQ(SymbolSearch::defaultSymbols().back(), "graduationcap");
}

TEST(SymbolSearchTest, ResultsNeverRepeatAndRespectTheLimit)
{
    // Single letters and common name parts bring many hits, which gives repeats and the limit a
    // chance to show; the last two are an overlong query and one that starts with a lone
    // surrogate.
    for (const QString &query : {QStringLiteral("a"), QStringLiteral("e"), QStringLiteral("circle"),
                                 QStringLiteral("fill"), QString(10000, QLatin1Char('a')),
                                 QString(QChar(0xD800)) + QStringLiteral("car")}) {
        // Keeps the trace readable for the query of 10000 letters.
        SCOPED_TRACE(query.left(20).toStdString());
        const QStringList result = SymbolSearch::search(query, 30);
        EXPECT_LE(result.size(), 30);
        EXPECT_EQ(QSet<QString>(result.cbegin(), result.cend()).size(), result.size());
    }
    // With 610 symbols in the table, a limit of 1000 already cuts nothing, so a higher one cannot
    // add hits.
    EXPECT_EQ(SymbolSearch::search(u"fill", 1000).size(), SymbolSearch::search(u"fill", 100000).size());
}
