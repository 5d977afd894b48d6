/*
 * Checks how display UUIDs, screens and the pointer position are matched to one another. Each test
 * sets up a fake source, and DisplayHelpers reads it anew for each question, so a pointer moved
 * later changes the next answer.
 */
#include "core/spaces/DisplayHelpers.h"
#include "platform/fake/FakeDisplaySource.h"

#include <gtest/gtest.h>

using namespace vorlune;

namespace {

const QString left = QStringLiteral("AAAAAAAA-0000-4000-8000-000000000001");
const QString right = QStringLiteral("BBBBBBBB-0000-4000-8000-000000000002");

fake::FakeDisplaySource twoMonitors()
{
    fake::FakeDisplaySource source;
    // The left monitor ends before x 1000 and the right one starts at 1100, which leaves a gap
    // where the pointer is on neither.
    source.monitors = {{11, left, "Left", QRect(0, 0, 1000, 800)}, {12, right, "Right", QRect(1100, 0, 800, 600)}};
    return source;
}

} // namespace

TEST(DisplayHelpersTest, MainIsAllDisplaysOnlyWhenWrittenExactly)
{
    fake::FakeDisplaySource empty;
    DisplayHelpers helpers(empty);
    EXPECT_EQ(helpers.displayNameForUuid("Main"), "All Displays");
    EXPECT_EQ(helpers.displayNameForUuid("main"), std::nullopt);
}

TEST(DisplayHelpersTest, ScreensAreFoundByUuidInAnyCase)
{
    auto source = twoMonitors();
    DisplayHelpers helpers(source);
    EXPECT_EQ(helpers.screenForDisplayUuid(right.toLower())->name, "Right");
    EXPECT_EQ(helpers.displayNameForUuid(left), "Left");
    EXPECT_EQ(helpers.displayIdForUuid(right), 12u);
    EXPECT_EQ(helpers.displayIdForUuid("not a uuid"), std::nullopt);
    EXPECT_EQ(helpers.displayIdForUuid("CCCCCCCC-0000-4000-8000-000000000003"), std::nullopt);
    EXPECT_EQ(helpers.centerOfDisplayUuid("nope"), std::nullopt);
    // 1100 + 800 / 2 is 1500 and 600 / 2 is 300. QRect::center works in whole pixels and would
    // give 1499 and 299.
    EXPECT_EQ(helpers.centerOfDisplayUuid(right), QPointF(1500, 300));
}

TEST(DisplayHelpersTest, AScreenWithoutNumberDoesNotStopTheSearch)
{
    auto source = twoMonitors();
    source.screenList = QList<ScreenInfo>{{std::nullopt, "Ghost", QRect(0, 0, 10, 10)}, {12, "Right", QRect()}};
    DisplayHelpers helpers(source);
    EXPECT_EQ(helpers.screenForDisplayUuid(right)->name, "Right");
}

TEST(DisplayHelpersTest, PointerBetweenScreensFallsBackOnlyForTheScreen)
{
    auto source = twoMonitors();
    source.mainScreenIndex = 1;
    // This point lies in the gap. The screen falls back to the main one, index 1, but the UUID
    // stays empty, as no display holds the pointer.
    source.pointer = QPoint(1050, 10);
    DisplayHelpers helpers(source);
    EXPECT_EQ(helpers.screenUnderMouse()->name, "Right");
    EXPECT_EQ(helpers.screenForDisplayUuid("Main")->name, "Right");
    EXPECT_EQ(helpers.cursorDisplayUuid(), std::nullopt);

    source.pointer = QPoint(20, 20);
    EXPECT_EQ(helpers.cursorDisplayUuid(), left);
    EXPECT_EQ(helpers.screenUnderMouse()->name, "Left");
}
