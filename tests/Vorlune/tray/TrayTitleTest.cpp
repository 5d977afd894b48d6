/*
 * Checks the tray title as plain text and, for one case, as styled runs. The helpers build
 * desktops, group them into a display section and wrap the sections in an input whose remaining
 * settings keep their defaults. A test then changes single settings and passes the input to
 * TrayTitle::make again, so differences between two results come from those settings. Width limits
 * are mostly derived from measured text instead of fixed numbers, which keeps them independent of
 * the installed font.
 */
#include "Vorlune/tray/TrayTitle.h"

#include <gtest/gtest.h>

using namespace vorlune;
using namespace vorlune::app;

namespace {

// The index counts from zero while the user number is index + 1, so desktop(1, "writing") appears
// as 2 in a title. Without a name no record is made, and the colour and dimmed arguments then have
// no effect.
Desktop desktop(int index, std::optional<QString> name = std::nullopt, bool current = false,
                std::optional<QString> color = std::nullopt, bool dimmed = false)
{
    Space space{SpaceId{quint64(100 + index)}, QStringLiteral("uuid-%1").arg(index), SpaceKind::user, index,
                std::nullopt, std::nullopt};
    std::optional<DesktopRecord> record;
    if (name) {
        record = DesktopRecord{};
        record->name = *name;
        record->color = color;
        record->isDimmed = dimmed;
    }
    return Desktop(space.uuid, std::nullopt, space, DisplayId::main(), record, current, index + 1);
}

DisplayDesktops section(QString uuid, QList<Desktop> desktops)
{
    // Each desktop was built for the main display, so its display has to be replaced to agree with
    // the section. The list is a by-value parameter, which leaves the caller's desktops as they
    // were.
    for (Desktop &d : desktops)
        d.display = DisplayId{uuid};
    return DisplayDesktops{DisplayId{uuid}, uuid, desktops};
}

TrayTitle::Input input(TrayStyle style, QList<DisplayDesktops> displays)
{
    TrayTitle::Input in;
    in.style = style;
    in.displays = std::move(displays);
    return in;
}

} // namespace

TEST(TrayTitleTest, StylesOfOneDisplay)
{
    const auto main = section("Main", {desktop(0, "mail"), desktop(1, "writing", true, "#E0574B"), desktop(2)});
    EXPECT_TRUE(TrayTitle::make(input(TrayStyle::iconOnly, {main})).isEmpty());
    EXPECT_EQ(TrayTitle::make(input(TrayStyle::currentName, {main})).plainText(), QStringLiteral("\u25CF writing"));
    EXPECT_EQ(TrayTitle::make(input(TrayStyle::nameLetters, {main})).plainText(), QStringLiteral("2: \u25CF WRI"));
    EXPECT_EQ(TrayTitle::make(input(TrayStyle::indicators, {main})).plainText(),
              QStringLiteral("\u25CB \u25CF \u25CB"));

    // Turning colours off removes the dot together with its colour, even though this desktop has
    // one stored.
    auto noColours = input(TrayStyle::currentName, {main});
    noColours.showColors = false;
    EXPECT_EQ(TrayTitle::make(noColours).plainText(), QStringLiteral("writing"));

    const StyledTitle withDot = TrayTitle::make(input(TrayStyle::currentName, {main}));
    // The runs are indexed below, so a wrong count must end the test here. The first run is the
    // dot in the desktop's #E0574B, the second is the name without a colour of its own.
    ASSERT_EQ(withDot.runs.size(), 2);
    EXPECT_EQ(withDot.runs[0].color, QColor(0xE0, 0x57, 0x4B));
    EXPECT_EQ(withDot.runs[0].baselineOffset, 1);
    EXPECT_TRUE(withDot.runs[0].font.bold());
    EXPECT_FALSE(withDot.runs[1].color);
}

TEST(TrayTitleTest, FallsBackWithoutACurrentDesktop)
{
    // A title without displays and one whose display has no current desktop both end in the same
    // general word.
    EXPECT_EQ(TrayTitle::make(input(TrayStyle::currentName, {})).plainText(), QStringLiteral("Desktop"));
    const auto none = section("Main", {desktop(0, "a")});
    EXPECT_EQ(TrayTitle::make(input(TrayStyle::nameLetters, {none})).plainText(), QStringLiteral("Desktop"));

    // A fullscreen space has no user number, so a bullet takes the number's place and FS takes the
    // place of the letters.
    Desktop fullscreen = desktop(1, std::nullopt, true);
    fullscreen.space.kind = SpaceKind::fullscreen;
    fullscreen.userNumber.reset();
    EXPECT_EQ(TrayTitle::make(input(TrayStyle::nameLetters, {section("Main", {fullscreen})})).plainText(),
              QStringLiteral("\u2022: FS"));
    // Without a name there are no letters to show, and the number stands alone without its colon.
    const auto unnamed = section("Main", {desktop(0, std::nullopt, true)});
    EXPECT_EQ(TrayTitle::make(input(TrayStyle::nameLetters, {unnamed})).plainText(), QStringLiteral("1"));
}

TEST(TrayTitleTest, ShortensLongNamesInTheMiddleWithinEightyPoints)
{
    const QString longName = QStringLiteral("An extremely long desktop name that never fits");
    const auto main = section("Main", {desktop(0, longName, true)});
    auto in = input(TrayStyle::currentName, {main});
    // With the dot gone the title consists of the name only, so its whole text can be measured
    // against the limit.
    in.showColors = false;
    const QString shown = TrayTitle::make(in).plainText();
    EXPECT_LE(TrayTitle::textWidth(shown), 80);
    EXPECT_TRUE(shown.contains(u'\u2026'));
    EXPECT_TRUE(shown.startsWith(QStringLiteral("An ")));

    in.maxWidth = 0; // not a positive limit: unchanged
    EXPECT_EQ(TrayTitle::make(in).plainText(), longName);

    const QString ten = QStringLiteral("abcdefghij");
    EXPECT_EQ(TrayTitle::truncateMiddle(ten, 1000), ten);
    // A hundredth below the measured width is just too narrow for the full text, which forces a
    // cut in whatever font is used.
    const double limit = TrayTitle::textWidth(ten) - 0.01;
    const QString cut = TrayTitle::truncateMiddle(ten, limit);
    EXPECT_LE(TrayTitle::textWidth(cut), limit);
    EXPECT_TRUE(cut.startsWith(QStringLiteral("abc")) && cut.endsWith(u'j') && cut.contains(u'\u2026')) << cut.toStdString();
    // Shortening has a floor: with no usable room it still keeps four leading letters and the
    // ellipsis.
    EXPECT_EQ(TrayTitle::truncateMiddle(ten, 1), QStringLiteral("abcd\u2026"));
}

TEST(TrayTitleTest, IndicatorWindowGrowsAroundTheCurrentDesktop)
{
    QList<Desktop> nine;
    for (int i = 0; i < 9; ++i)
        nine.append(desktop(i, std::nullopt, i == 4));
    auto in = input(TrayStyle::indicators, {section("Main", nine)});
    // Room for the window 4-6 with both markers, not for 3-6.
    in.maxWidth = TrayTitle::indicatorRow(nine.mid(3, 3), true, true, in).width() + 0.5;
    // Index 4 is current, so mid(3, 3) covers indices 3 to 5, the desktops numbered 4 to 6. The
    // half point of slack keeps rounding from pushing that row over the limit.
    EXPECT_EQ(TrayTitle::make(in).plainText(), QStringLiteral("\u2039 \u25CB \u25CF \u25CB \u203A"));

    // The current desktop first: the window only grows to the right.
    nine[4].isCurrent = false;
    nine[0].isCurrent = true;
    // The input holds its own desktop values, so a change in nine counts only after the section is
    // built again.
    in.displays = {section("Main", nine)};
    EXPECT_FALSE(TrayTitle::make(in).plainText().contains(u'\u2039'));

    // Narrower than one dot: the current dot alone, with its markers.
    nine[0].isCurrent = false;
    nine[4].isCurrent = true;
    in.displays = {section("Main", nine)};
    in.maxWidth = 1;
    EXPECT_EQ(TrayTitle::make(in).plainText(), QStringLiteral("\u2039 \u25CF \u203A"));
}

TEST(TrayTitleTest, HidesDimmedDesktopsButNeverTheCurrentOne)
{
    // The first desktop is dimmed, the second is dimmed and current, and the third has no record
    // and so cannot be dimmed. Hiding therefore removes the first alone and leaves two dots of
    // three.
    auto in = input(TrayStyle::indicators,
                    {section("Main", {desktop(0, "a", false, std::nullopt, true), desktop(1, "b", true, std::nullopt, true),
                                      desktop(2)})});
    in.hideDimmed = true;
    EXPECT_EQ(TrayTitle::make(in).plainText(), QStringLiteral("\u25CF \u25CB"));
    in.hideDimmed = false;
    EXPECT_EQ(TrayTitle::make(in).plainText(), QStringLiteral("\u25CB \u25CF \u25CB"));
}

TEST(TrayTitleTest, PutsTheFocusDisplayFirst)
{
    const auto left = section("AAAA-1", {desktop(0, "left", true)});
    const auto right = section("BBBB-2", {desktop(0, "right", true), desktop(1)});
    auto in = input(TrayStyle::indicators, {left, right});
    in.showAllDisplays = true;
    // The lower-case id has to match the section's BBBB-2, so letter case must not matter here.
    // The right display then leads although it is second in the list.
    in.focusDisplay = DisplayId{"bbbb-2"};
    EXPECT_EQ(TrayTitle::make(in).plainText(), QStringLiteral("\u25CF \u25CB  \u2502  \u25CF"));

    in.style = TrayStyle::currentName;
    in.showColors = false;
    in.showAllDisplays = false;
    EXPECT_EQ(TrayTitle::make(in).plainText(), QStringLiteral("right"));
    // An id that matches no section falls back to the first display in the list.
    in.focusDisplay = DisplayId{"unknown"};
    EXPECT_EQ(TrayTitle::make(in).plainText(), QStringLiteral("left"));
}
