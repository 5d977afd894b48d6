/*
 * Checks which name a desktop shows and how one display's section counts its desktops. Small
 * builders make a space, a record and a desktop, and the tests vary one input at a time to see
 * which rule wins. Two orders run side by side: the number a desktop has in the user's order, and
 * the index of its space on the display.
 */
#include "core/catalog/DisplayDesktops.h"

#include <gtest/gtest.h>

using namespace vorlune;

namespace {

Space space(quint64 id, int index, SpaceKind kind = SpaceKind::user, std::optional<RunningApp> owner = {})
{
    return Space{SpaceId{id}, QStringLiteral("uuid-%1").arg(id), kind, index, std::nullopt, owner};
}

// The fixed epoch time keeps records of the same name identical from run to run, which the clock
// would not.
DesktopRecord namedRecord(const QString &name)
{
    return DesktopRecord{name, {}, std::nullopt, std::nullopt, false, QDateTime::fromSecsSinceEpoch(0, Qt::UTC), std::nullopt};
}

// The number is passed apart from the space's zero-based index, so a test can give a desktop a
// place in the user's order that differs from its place on the display.
Desktop desktop(const Space &s, std::optional<int> number, std::optional<DesktopRecord> record = {})
{
    return Desktop(s.uuid, std::nullopt, s, DisplayId{"D1"}, record, false, number);
}

} // namespace

TEST(DesktopTest, SpaceKeyDefaultsToTheKey)
{
    EXPECT_EQ(Desktop("k", std::nullopt, space(1, 0), DisplayId{"D"}, std::nullopt, false, 1).spaceKey, "k");
    // A linked desktop needs the second argument, since its key names the group and no longer its
    // space. The prefix counts only in lower case and at the very start.
    const Desktop linked("link:ABCD0123", QString("own"), space(1, 0), DisplayId{"D"}, std::nullopt, false, 1);
    EXPECT_EQ(linked.spaceKey, "own");
    EXPECT_TRUE(linked.isLinked());
    EXPECT_EQ(linked.linkId(), "ABCD0123");
    EXPECT_FALSE(Desktop("LINK:x", std::nullopt, space(1, 0), DisplayId{"D"}, std::nullopt, false, 1).isLinked());
    EXPECT_FALSE(Desktop("a link:x", std::nullopt, space(1, 0), DisplayId{"D"}, std::nullopt, false, 1).isLinked());
}

// A recorded name wins, even on a fullscreen space. Without one, a fullscreen space takes its
// owner's name or a general label, and other spaces take their number or else index plus one:
// index 2 without a number gives "Desktop 3".
TEST(DesktopTest, DisplayNameTakesTheFirstRuleThatApplies)
{
    struct Case { Desktop desktop; QString expected; };
    DesktopRecord dimmed = namedRecord("Mail");
    dimmed.isDimmed = true;
    const Case cases[] = {
        {desktop(space(1, 0), 4), "Desktop 4"},
        {desktop(space(1, 2), std::nullopt), "Desktop 3"},
        {desktop(space(1, 0, SpaceKind::system), std::nullopt), "Desktop 1"},
        {desktop(space(1, 1, SpaceKind::fullscreen, RunningApp{7, QString("org.x"), "Editor"}), std::nullopt), "Editor"},
        {desktop(space(1, 1, SpaceKind::fullscreen), std::nullopt), "Fullscreen app"},
        {desktop(space(1, 1, SpaceKind::fullscreen), std::nullopt, namedRecord("Film")), "Film"},
        {desktop(space(1, 0), 1, dimmed), "Mail"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        EXPECT_EQ(c.desktop.displayName(), c.expected);
    }
    // These checks pick rows by index: 6 is the dimmed record and 0 the desktop without one, so
    // new rows must not shift them.
    EXPECT_TRUE(cases[6].desktop.isDimmed());
    EXPECT_FALSE(cases[0].desktop.isDimmed());
    EXPECT_FALSE(cases[0].desktop.hasRecord());
}

TEST(DesktopTest, AnUnnamedDesktopIsCalledByTheWindowManagersNameElseByItsPosition)
{
    struct Case { std::optional<QString> windowManagerName; QString expected; };
    const Case cases[] = {
        {QString("Workspace 3"), "Workspace 3"},
        {QString(), "Desktop 3"},
        {std::nullopt, "Desktop 3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        EXPECT_EQ(Desktop::unnamedLabel(3, c.windowManagerName), c.expected);
        // The user put it first; its label still counts in the window manager's order.
        Desktop unnamed = desktop(space(1, 2), 1);
        // Position 3 outranks the number 1 passed above, so the fallback label reads "Desktop 3".
        // A window manager's name outranks both, unless it is missing or empty, and a record
        // outranks that in turn.
        unnamed.position = 3;
        unnamed.windowManagerName = c.windowManagerName;
        EXPECT_EQ(unnamed.displayName(), c.expected);
        unnamed.record = namedRecord("Mail");
        EXPECT_EQ(unnamed.displayName(), "Mail");
    }
}

TEST(DesktopTest, LabelCountsInTheOverviewsOrderWhileDisplayNameFollowsTheUsersOrder)
{
    // The user put the second regular desktop first.
    const Desktop second = desktop(space(2, 1), 1);
    const Desktop first = desktop(space(1, 0), 2);
    const Desktop film = desktop(space(3, 2, SpaceKind::fullscreen), std::nullopt);
    const Desktop mail = desktop(space(4, 3), 3, namedRecord("Mail"));
    // The section lists the desktops in the user's order, with space indexes 1, 0, 2 and 3.
    // labelFor counts by index, so "second" is number 2 there although its own displayName says 1.
    // The fullscreen film gets no ordinal, nor does a desktop from outside the section.
    DisplayDesktops section{DisplayId{"D1"}, "Built-in", {second, first, film, mail}};

    EXPECT_EQ(second.displayName(), "Desktop 1");
    EXPECT_EQ(section.labelFor(second), "Desktop 2");
    EXPECT_EQ(section.userOrdinalOf(second), 2);
    EXPECT_EQ(section.labelFor(mail), "Mail");
    EXPECT_EQ(section.labelFor(film), "Fullscreen app");
    EXPECT_EQ(section.userOrdinalOf(film), std::nullopt);
    EXPECT_EQ(section.userOrdinalOf(desktop(space(9, 0), 1)), std::nullopt);
    EXPECT_EQ(section.desktopsInSpaceOrder(), (QList<Desktop>{first, second, film, mail}));
    EXPECT_EQ(section.current(), std::nullopt);
    // The section holds its own copies, so the flag set here does not reach the local "film"; the
    // result is therefore compared by key.
    section.desktops[2].isCurrent = true;
    EXPECT_EQ(section.current()->key, film.key);
}
