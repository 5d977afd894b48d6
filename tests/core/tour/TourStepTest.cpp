/*
 * Checks the fixed order of the tour steps and the conversions between a step, its raw value, its
 * number and its title. Raw values run from 0 to 5 and numbers from 1 to 6.
 */
#include "core/tour/TourStep.h"

#include <gtest/gtest.h>

using namespace vorlune;

TEST(TourStepTest, StepsAreNumberedFromOneWithTheirTitles)
{
    const QList<std::pair<TourStep, QString>> table{
        {TourStep::openBoard, "Open the Board"},     {TourStep::switchFromBoard, "Switch from the Board"},
        {TourStep::nameDesktop, "Name a desktop"},   {TourStep::sayIt, "Say it"},
        {TourStep::moveWindow, "Move a window"},     {TourStep::done, "That is the habit"}};
    // Must hold before the loop, which uses one index for both lists.
    ASSERT_EQ(allTourSteps().size(), table.size());
    for (qsizetype i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(allTourSteps()[i], table[i].first);
        // The number is one above the raw value: openBoard is raw 0 and number 1.
        EXPECT_EQ(tourStepNumber(table[i].first), i + 1);
        EXPECT_EQ(tourStepTitle(table[i].first), table[i].second);
        EXPECT_EQ(tourStepFromRaw(int(i)), table[i].first);
        EXPECT_EQ(tourStepIsLast(table[i].first), table[i].first == TourStep::done);
    }
}

TEST(TourStepTest, OnlyRawValuesZeroToFiveMakeAStep)
{
    // The first values past either end give no step, not the nearest one.
    EXPECT_EQ(tourStepFromRaw(6), std::nullopt);
    EXPECT_EQ(tourStepFromRaw(-1), std::nullopt);
}

TEST(TourStepTest, NextFollowsRawOrderAndEndsAfterDone)
{
    EXPECT_EQ(nextTourStep(TourStep::openBoard), TourStep::switchFromBoard);
    EXPECT_EQ(nextTourStep(TourStep::moveWindow), TourStep::done);
    // No wrap back to the first step.
    EXPECT_EQ(nextTourStep(TourStep::done), std::nullopt);
}
