/*
 * Checks that the symbols gathered here have a glyph in SymbolArtwork's table, that the table is
 * sorted without repeats, and that its names and code points agree with the icon font's own list.
 * The symbols come from the search table, the desktop appearance defaults and lists typed in
 * below. The font check reads an installed stylesheet and is skipped where that cannot be opened.
 */
#include <gtest/gtest.h>

#include "core/catalog/DesktopAppearance.h"
#include "core/catalog/SymbolArtwork.h"
#include "core/catalog/SymbolSearch.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace vorlune {
namespace {

const QString variablesFile =
    QStringLiteral("/usr/share/fonts-material-design-icons-iconfont/scss/_variables.scss");

// Symbols used outside the catalog's tables are listed by hand, so a new one has to be added here
// too, or the artwork test will not look it up. The set drops those named by more than one source.
QSet<QString> symbolsShownAnywhere()
{
    QSet<QString> symbols;
    for (const QStringList &list : SymbolSearch::keywordTable())
        symbols.unite(QSet<QString>(list.cbegin(), list.cend()));
    for (const QString &symbol : SymbolSearch::defaultSymbols())
        symbols.insert(symbol);
    for (const auto &pair : DesktopAppearance::keywordSymbols())
        symbols.insert(pair.second);
    for (const QString &symbol : DesktopAppearance::fallbackSymbols())
        symbols.insert(symbol);
    symbols << DesktopAppearance::unnamedSymbol << DesktopAppearance::fullscreenSymbol
            << QStringLiteral("questionmark.square.dashed");
    // The voice panel's states and the note panel's buttons.
    for (const char16_t *symbol : {u"checkmark.circle.fill", u"smallcircle.filled.circle", u"questionmark.circle.fill",
                                   u"xmark.circle.fill", u"waveform.circle.fill", u"mic", u"checklist",
                                   u"dock.rectangle"})
        symbols.insert(QString::fromUtf16(symbol));
    // The tray menu's items, and the icons new and ready-made automations get.
    for (const char16_t *symbol : {u"square.grid.3x2", u"questionmark.folder", u"waveform", u"note.text", u"play.circle",
                                   u"play.fill", u"moon.fill", u"video.fill", u"cup.and.saucer.fill"})
        symbols.insert(QString::fromUtf16(symbol));
    return symbols;
}

TEST(SymbolArtworkTest, EverySymbolAUserCanPickOrGetHasArtwork)
{
    // Pins the number of searchable symbols; a change to the keyword table that alters it has to
    // update this count and the one in the search tests.
    ASSERT_EQ(SymbolSearch::symbolCount(), 610);
    for (const QString &symbol : symbolsShownAnywhere()) {
        SCOPED_TRACE(symbol.toStdString());
        const SymbolArtwork::Glyph *glyph = SymbolArtwork::glyphFor(symbol);
        // Ends the test at the first missing glyph, since the next line reads through the pointer.
        ASSERT_NE(glyph, nullptr);
        // A lookup that landed on a neighbouring row would return a glyph too, so the row's own
        // name is compared.
        EXPECT_EQ(QString::fromUtf16(glyph->symbol), symbol);
    }
}

TEST(SymbolArtworkTest, RowsAreOrderedAndUnique)
{
    const auto table = SymbolArtwork::table();
    // Strictly less between neighbours proves both order and uniqueness for the whole table.
    // Starting at 1 keeps i - 1 in range.
    for (size_t i = 1; i < table.size(); ++i)
        EXPECT_LT(QString::fromUtf16(table[i - 1].symbol), QString::fromUtf16(table[i].symbol));
}

TEST(SymbolArtworkTest, UnknownNamesHaveNoArtwork)
{
    EXPECT_EQ(SymbolArtwork::glyphFor(u"no.such.symbol"), nullptr);
    EXPECT_EQ(SymbolArtwork::glyphFor(u""), nullptr);
}

TEST(SymbolArtworkTest, EveryGlyphAndCodePointIsTheFontsOwn)
{
    QFile file(variablesFile);
    if (!file.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "fonts-material-design-icons-iconfont is not installed";
    const QString text = QString::fromUtf8(file.readAll());
    QHash<QString, uint> codePoints;
    // An entry written "abc": e12a gives abc as the first capture and e12a, read as hexadecimal,
    // as the second.
    static const QRegularExpression entry(QStringLiteral("\"([a-z0-9_]+)\":\\s*([0-9a-f]+)"));
    for (auto match = entry.globalMatch(text); match.hasNext();) {
        const auto found = match.next();
        codePoints.insert(found.captured(1), found.captured(2).toUInt(nullptr, 16));
    }
    // Guards the parsing: if the pattern no longer fitted the stylesheet, this would fail before
    // any glyph was blamed.
    ASSERT_GT(codePoints.size(), 2000);
    for (const SymbolArtwork::Glyph &glyph : SymbolArtwork::table()) {
        const QString material = QString::fromUtf16(glyph.material);
        SCOPED_TRACE(material.toStdString());
        // A missing name would read as code point 0 below, so it is ruled out first.
        ASSERT_TRUE(codePoints.contains(material));
        EXPECT_EQ(codePoints.value(material), uint(glyph.codePoint));
    }
}

} // namespace
} // namespace vorlune
