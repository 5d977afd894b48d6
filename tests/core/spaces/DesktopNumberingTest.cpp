/*
 * Checks that among finds the text before and after the number that desktop names share with their
 * places, or nothing when the names do not agree.
 */
#include "core/spaces/DesktopNumbering.h"

#include <gtest/gtest.h>

using namespace vorlune;

TEST(DesktopNumberingTest, ANameNumbersItsPlaceOnlyWhenNamesAgreeOnHow)
{
    struct Case {
        const char *what;
        QStringList names;
        std::optional<DesktopNumbering> numbering;
    };
    // Places count from 1. Two fitting names settle the pattern even beside one like Mail, but a
    // single fitting name counts only when it is the whole list.
    const Case cases[] = {
        {"openbox", {"desktop 1", "Mail", "desktop 3"}, DesktopNumbering{"desktop ", ""}},
        {"icewm", {" 1 ", " 2 ", "Code"}, DesktopNumbering{" ", " "}},
        {"a lone desktop", {"Desktop 1"}, DesktopNumbering{"Desktop ", ""}},
        {"one name of many that reads as its number", {"Room 1", "Mail", "Code"}, std::nullopt},
        {"numbers out of their places", {"desktop 2", "desktop 1", "desktop 4"}, std::nullopt},
        {"other digits around the number", {"2026 desktop 1", "2026 desktop 2"}, std::nullopt},
        {"no names", {"", ""}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DesktopNumbering::among(c.names), c.numbering);
    }
    // nameAt takes an index from zero, so 11 gives 12.
    EXPECT_EQ((DesktopNumbering{"Workspace ", ""}.nameAt(11)), "Workspace 12");
}
