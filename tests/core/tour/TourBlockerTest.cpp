/*
 * Checks which obstacle, if any, the tour reports for a step in a given environment, and whether
 * that obstacle skips the step or makes it wait. Cases start from an environment where everything
 * is ready and spoil the fields that matter, so the answer can be traced to those fields. The
 * blocker is looked up both from a bare step and from a TourProgress.
 */
#include "core/tour/TourBlocker.h"

#include "core/tour/TourProgress.h"

#include <gtest/gtest.h>

using namespace vorlune;

namespace {

// Works on its own copy of the ready environment, so changes made for one case do not leak into
// the next.
TourEnvironment with(auto change)
{
    TourEnvironment environment = TourEnvironment::ready();
    change(environment);
    return environment;
}

} // namespace

TEST(TourBlockerTest, TheReadyEnvironmentBlocksNoStep)
{
    for (TourStep step : allTourSteps())
        EXPECT_EQ(tourBlocker(step, TourEnvironment::ready()), std::nullopt) << int(step);
}

TEST(TourBlockerTest, OpeningNamingAndTheLastStepAreNeverBlocked)
{
    // Built from defaults and not from ready(), to show that these three steps do not depend on
    // the preparations.
    const TourEnvironment nothing{};
    for (TourStep step : {TourStep::openBoard, TourStep::nameDesktop, TourStep::done})
        EXPECT_EQ(tourBlocker(step, nothing), std::nullopt) << int(step);
}

TEST(TourBlockerTest, EachStepIsBlockedByItsFirstMatchingRule)
{
    struct Case {
        const char *name;
        TourStep step;
        TourEnvironment environment;
        std::optional<TourBlocker> blocker;
    };
    // Two rows break several conditions at once to fix the order of the rules for moving a window:
    // unavailable comes before switched off, and switched off before missing accessibility. For
    // switching, zero and one desktop give the same blocker and two is enough.
    const QList<Case> table{
        {"no desktop", TourStep::switchFromBoard, with([](auto &e) { e.desktopsOnCursorDisplay = 0; }),
         TourBlocker::oneDesktop},
        {"one desktop", TourStep::switchFromBoard, with([](auto &e) { e.desktopsOnCursorDisplay = 1; }),
         TourBlocker::oneDesktop},
        {"two desktops", TourStep::switchFromBoard, with([](auto &e) { e.desktopsOnCursorDisplay = 2; }),
         std::nullopt},
        {"no microphone", TourStep::sayIt, with([](auto &e) { e.microphoneGranted = false; }),
         TourBlocker::voicePermissions},
        {"no speech model", TourStep::sayIt, with([](auto &e) { e.speechGranted = false; }),
         TourBlocker::voicePermissions},
        {"drag off, input missing", TourStep::moveWindow,
         with([](auto &e) { e.dragToMoveEnabled = false, e.accessibilityGranted = false; }),
         TourBlocker::dragToMoveOff},
        {"drag on, input missing", TourStep::moveWindow, with([](auto &e) { e.accessibilityGranted = false; }),
         TourBlocker::accessibility},
        {"drag not in this program", TourStep::moveWindow,
         with([](auto &e) { e.dragToMoveAvailable = false, e.dragToMoveEnabled = false; }),
         TourBlocker::dragToMoveUnavailable},
    };
    for (const Case &c : table) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tourBlocker(c.step, c.environment), c.blocker);
        TourProgress progress;
        progress.step = c.step;
        // Finishing keeps the step, so the overload that takes a progress must give the same
        // answer even for a finished tour.
        progress.finish();
        EXPECT_EQ(tourBlocker(progress, c.environment), c.blocker);
    }
}

// A permission can be granted while the tour is waiting, so those two blockers do not skip. The
// other three do, and their messages say so.
TEST(TourBlockerTest, WhatCannotBeDoneNowSkipsAndWhatCanArriveWaits)
{
    EXPECT_TRUE(tourBlockerSkipsStep(TourBlocker::oneDesktop));
    EXPECT_TRUE(tourBlockerSkipsStep(TourBlocker::dragToMoveOff));
    EXPECT_TRUE(tourBlockerSkipsStep(TourBlocker::dragToMoveUnavailable));
    EXPECT_FALSE(tourBlockerSkipsStep(TourBlocker::voicePermissions));
    EXPECT_FALSE(tourBlockerSkipsStep(TourBlocker::accessibility));
    EXPECT_EQ(tourBlockerMessage(TourBlocker::oneDesktop),
              "This display has one desktop, so there is nothing to switch to. Skipping this step.");
    EXPECT_EQ(tourBlockerMessage(TourBlocker::dragToMoveOff),
              "Drag to move is off in Settings, Switching. Skipping this step.");
    EXPECT_TRUE(tourBlockerMessage(TourBlocker::dragToMoveUnavailable).endsWith("Skipping this step."));
}
