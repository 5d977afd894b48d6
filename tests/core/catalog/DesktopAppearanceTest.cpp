/*
 * Pins down how a desktop gets its colour and symbol: from the user's choice in the record if
 * there is one, otherwise derived from a name. The first tests check the hash and the derivation
 * on plain strings. The last one builds whole desktops with the two helpers and checks which name
 * is used and when a choice wins. The expected colours and symbols are fixed values, so a change
 * to the hash, the palette or the keywords shows up here as a failure.
 */
#include "core/catalog/DesktopAppearance.h"

#include "core/catalog/Desktop.h"

#include "TextPrinting.h"

#include <gtest/gtest.h>

using namespace vorlune;

namespace {

Desktop desktopWith(std::optional<DesktopRecord> record, SpaceKind kind = SpaceKind::user,
                    std::optional<QString> owner = std::nullopt)
{
    Space space;
    space.kind = kind;
    // The owner is what gives a fullscreen desktop its name when the record has none.
    if (owner)
        space.fullscreenOwner = RunningApp{7, std::nullopt, *owner};
    return Desktop(QStringLiteral("key"), std::nullopt, space, DisplayId::main(), std::move(record), false, 1);
}

DesktopRecord recordNamed(const QString &name)
{
    DesktopRecord record;
    record.name = name;
    return record;
}

} // namespace

TEST(DesktopAppearanceTest, HashIsFnv1aOfLowerCasedUtf8)
{
    // With no bytes to mix in, the result is the 64-bit FNV-1a starting value itself.
    EXPECT_EQ(DesktopAppearance::stableHash(u""), 0xcbf29ce484222325ULL);
    EXPECT_EQ(DesktopAppearance::stableHash(u"a"), 0xaf63dc4c8601ec8cULL);
    EXPECT_EQ(DesktopAppearance::stableHash(u"A"), DesktopAppearance::stableHash(u"a"));
    // Greek and Cyrillic show that lower-casing covers more than ASCII; otherwise the two
    // spellings would have different bytes and different hashes.
    EXPECT_EQ(DesktopAppearance::stableHash(QStringLiteral("ΑΘΉΝΑ")), DesktopAppearance::stableHash(QStringLiteral("αθήνα")));
    EXPECT_EQ(DesktopAppearance::stableHash(QStringLiteral("ПОЧТА")), DesktopAppearance::stableHash(QStringLiteral("почта")));
}

TEST(DesktopAppearanceTest, NamesGetStableColoursAndSymbols)
{
    // A missing colour or an empty symbol means that the row does not pin that value; the general
    // checks in the loop still apply to it. The three Alpha rows differ only in case and outer
    // whitespace, and must agree.
    const struct {
        QString name;
        std::optional<QString> color;
        QString symbol;
    } cases[] = {
        {"Alpha", QStringLiteral("#DE6C7C"), "rectangle.3.group"},
        {"alpha", QStringLiteral("#DE6C7C"), "rectangle.3.group"},
        {"  ALPHA \n", QStringLiteral("#DE6C7C"), "rectangle.3.group"},
        {"Web design", std::nullopt, "paintbrush"},
        {"Chair", std::nullopt, "sparkles"},
        {"Mail", std::nullopt, "envelope"},
        {"Database admin", std::nullopt, "cylinder.split.1x2"},
        {QStringLiteral("ДИЗАЙН"), std::nullopt, ""},
        {QStringLiteral("🚀 Deploy"), std::nullopt, "shippingbox"},
        {"   ", std::nullopt, "square.dashed"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        if (c.color) {
            EXPECT_EQ(DesktopAppearance::colorFor(c.name), c.color);
        }
        if (!c.symbol.isEmpty()) {
            EXPECT_EQ(DesktopAppearance::symbolFor(c.name, false), c.symbol);
        }
        const QString symbol = DesktopAppearance::symbolFor(c.name, false);
        EXPECT_FALSE(symbol.isEmpty());
        // Changing the case, or adding spaces in front, must not change what a name gets.
        EXPECT_EQ(DesktopAppearance::symbolFor(c.name.toUpper(), false), symbol);
        EXPECT_EQ(DesktopAppearance::colorFor(QStringLiteral("  ") + c.name.toLower()), DesktopAppearance::colorFor(c.name));
    }
    EXPECT_EQ(DesktopAppearance::colorFor(u" \t\n "), std::nullopt);
    EXPECT_EQ(DesktopAppearance::symbolFor(std::nullopt, false), "square.dashed");
    // With the fullscreen flag, a blank name and a name without a keyword both get the window
    // symbol. Without the flag, "Alpha" gets one derived from its name.
    EXPECT_EQ(DesktopAppearance::symbolFor(QStringLiteral("  "), true), "macwindow");
    EXPECT_EQ(DesktopAppearance::symbolFor(QStringLiteral("Alpha"), true), "macwindow");
    // Adding or removing a keyword means changing this count as well.
    EXPECT_EQ(DesktopAppearance::keywordSymbols().size(), 94);
}

TEST(DesktopAppearanceTest, DesktopsJoinTheirChoiceWithTheDerivation)
{
    const Desktop alpha = desktopWith(recordNamed("Alpha"));
    EXPECT_EQ(DesktopAppearance::appearanceName(alpha), "Alpha");
    EXPECT_EQ(DesktopAppearance::symbolName(alpha), "rectangle.3.group");
    EXPECT_EQ(DesktopAppearance::color(alpha), RgbColor::fromHex(u"#DE6C7C"));

    DesktopRecord chosen = recordNamed("Alpha");
    // The icon is set, so symbolName returns it as it is and does not derive "rectangle.3.group"
    // from the name.
    chosen.icon = QString();
    chosen.color = QStringLiteral("#00FF00");
    const Desktop withChoice = desktopWith(chosen);
    EXPECT_EQ(DesktopAppearance::symbolName(withChoice), QString());
    EXPECT_EQ(DesktopAppearance::color(withChoice), (RgbColor{0, 1, 0, 1}));

    // G is not a hex digit. A chosen colour that cannot be read gives no colour at all; it does
    // not fall back to the one derived from "Alpha".
    chosen.color = QStringLiteral("#00FG00");
    EXPECT_EQ(DesktopAppearance::color(desktopWith(chosen)), std::nullopt);

    // There is no record, so the owner's name is used. "Mail" matches a keyword, and that wins
    // over the window symbol even in fullscreen.
    const Desktop mailApp = desktopWith(std::nullopt, SpaceKind::fullscreen, QStringLiteral("Mail"));
    EXPECT_EQ(DesktopAppearance::appearanceName(mailApp), "Mail");
    EXPECT_EQ(DesktopAppearance::symbolName(mailApp), "envelope");
    EXPECT_EQ(DesktopAppearance::color(mailApp), RgbColor::fromHex(*DesktopAppearance::colorFor(u"Mail")));

    // A name of only spaces and tabs counts as missing, so the owner's name takes over. "Zyx"
    // matches no keyword, which leaves the window symbol.
    const Desktop player = desktopWith(recordNamed(" \t "), SpaceKind::fullscreen, QStringLiteral("Zyx"));
    EXPECT_EQ(DesktopAppearance::appearanceName(player), "Zyx");
    EXPECT_EQ(DesktopAppearance::symbolName(player), "macwindow");

    const Desktop blank = desktopWith(recordNamed("  "));
    EXPECT_EQ(DesktopAppearance::appearanceName(blank), std::nullopt);
    EXPECT_EQ(DesktopAppearance::symbolName(blank), "square.dashed");
    EXPECT_EQ(DesktopAppearance::color(blank), std::nullopt);
    // A line break alone is kept as a name here, although colorFor treats it as blank.
    EXPECT_EQ(DesktopAppearance::appearanceName(desktopWith(recordNamed("\n"))), "\n");
    EXPECT_EQ(DesktopAppearance::appearanceName(desktopWith(std::nullopt)), std::nullopt);
}
