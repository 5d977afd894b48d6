/*
 * Checks how a tour moves through its steps and how its position survives as a single integer.
 * Advancing and skipping both go to the next step, and from the last step they finish the tour.
 * The stored number is 1 to 6 for an unfinished tour and 0 for a finished one; skipped steps are
 * not part of it.
 */
#include "core/tour/TourProgress.h"

#include <gtest/gtest.h>

using namespace vorlune;

TEST(TourProgressTest, NewProgressStoresOneAndSixAtDoneThenZeroWhenFinished)
{
    TourProgress progress;
    EXPECT_EQ(progress.step, TourStep::openBoard);
    EXPECT_FALSE(progress.isFinished);
    EXPECT_TRUE(progress.skipped.empty());
    EXPECT_EQ(progress.savedStep(), 1);
    // Six steps, so five advances lead from the first to the last.
    for (int i = 0; i < 5; ++i)
        progress.advance();
    EXPECT_EQ(progress.step, TourStep::done);
    EXPECT_EQ(progress.savedStep(), 6);
    // There is no step after done, so this advance sets the finished flag and leaves the step
    // alone.
    progress.advance();
    EXPECT_TRUE(progress.isFinished);
    EXPECT_EQ(progress.step, TourStep::done);
    EXPECT_EQ(progress.savedStep(), 0);
}

TEST(TourProgressTest, AFinishedProgressNeitherAdvancesNorSkips)
{
    TourProgress progress;
    progress.step = TourStep::nameDesktop;
    progress.finish();
    // A full copy, so the comparison would also reveal a change to the step or the skipped set.
    const TourProgress before = progress;
    progress.advance();
    progress.skip();
    EXPECT_EQ(progress, before);
    EXPECT_TRUE(progress.skipped.empty());
}

TEST(TourProgressTest, SkippingRecordsTheStepAndSkippingDoneFinishes)
{
    TourProgress progress;
    progress.skip();
    EXPECT_EQ(progress.step, TourStep::switchFromBoard);
    EXPECT_EQ(progress.skipped, std::set<TourStep>{TourStep::openBoard});
    // Set directly, without skipping the steps between, which is why the set below holds just the
    // first and last.
    progress.step = TourStep::done;
    progress.skip();
    EXPECT_TRUE(progress.isFinished);
    EXPECT_EQ(progress.skipped, (std::set<TourStep>{TourStep::openBoard, TourStep::done}));
}

TEST(TourProgressTest, FinishingKeepsTheStepAndStoresZero)
{
    TourProgress progress;
    progress.step = TourStep::sayIt;
    progress.finish();
    EXPECT_EQ(progress.step, TourStep::sayIt);
    EXPECT_EQ(progress.savedStep(), 0);
    // Undoes the finish as well as the step, giving a state equal to a new tour.
    progress.reset();
    EXPECT_EQ(progress, TourProgress());
}

TEST(TourProgressTest, RebuildingFromAStoredIntegerResumesOnlyAtStepsTwoToSix)
{
    // 1, 0 and numbers outside the range all start at the beginning. A finished tour stored as 0
    // therefore comes back unfinished at the first step.
    const QList<std::pair<qint64, TourStep>> table{{6, TourStep::done},        {2, TourStep::switchFromBoard},
                                                   {4, TourStep::sayIt},       {1, TourStep::openBoard},
                                                   {0, TourStep::openBoard},   {-3, TourStep::openBoard},
                                                   {7, TourStep::openBoard}};
    for (const auto &[stored, step] : table) {
        SCOPED_TRACE(stored);
        const TourProgress progress = TourProgress::fromSavedStep(stored);
        EXPECT_EQ(progress.step, step);
        EXPECT_FALSE(progress.isFinished);
        EXPECT_TRUE(progress.skipped.empty());
    }
}

TEST(TourProgressTest, SavingAndRebuildingGivesTheSameStepWithoutTheSkippedSet)
{
    for (TourStep step : allTourSteps()) {
        TourProgress progress;
        progress.step = step;
        // Filled on purpose, to show that the integer does not carry it.
        progress.skipped = {TourStep::openBoard};
        const TourProgress rebuilt = TourProgress::fromSavedStep(progress.savedStep());
        EXPECT_EQ(rebuilt.step, step);
        EXPECT_TRUE(rebuilt.skipped.empty());
    }
}
