/*
 * Pins the user-visible sentence of each listed switch error, the rules for comparing errors, and
 * the one-line text of a switch result. Errors without a count are made straight from a Kind,
 * while notLanded also carries the number of attempts, which appears in its sentence and takes
 * part in equality.
 */
#include "core/switching/SwitchError.h"
#include "core/switching/SwitchResult.h"

#include <gtest/gtest.h>

using namespace vorlune;

TEST(SwitchErrorTest, DescribesEachCase)
{
    using Kind = SwitchError::Kind;
    const std::pair<SwitchError, const char *> cases[] = {
        {SwitchError::notLanded(1), "Could not switch after 1 attempts."},
        {SwitchError::notLanded(3), "Could not switch after 3 attempts."},
        {Kind::alreadyThere, "You are already on that desktop."},
        {Kind::displayAnimating, "The display is still animating."},
        {Kind::overviewActive, "Close the desktop overview first."},
        {Kind::accessibilityDenied, "Instant switching needs the XTest and XInput2 extensions of the X server."},
        {Kind::engineUnavailable, "No switching engine is available."},
        {Kind::targetNotInSnapshot, "That desktop no longer exists."},
        {Kind::screenLocked, "Linux does not change desktops while the screen is locked."},
        {Kind::sessionNotOnConsole, "Another user is using this computer right now."},
    };
    for (const auto &[error, text] : cases)
        EXPECT_EQ(error.description(), QString::fromUtf8(text));
}

TEST(SwitchErrorTest, ComparesCasesAndAttemptCounts)
{
    EXPECT_EQ(SwitchError::notLanded(2), SwitchError::notLanded(2));
    EXPECT_NE(SwitchError::notLanded(2), SwitchError::notLanded(3));
    // A count of 0 does not make notLanded equal to a kind that has no count.
    EXPECT_NE(SwitchError::notLanded(0), SwitchError(SwitchError::Kind::alreadyThere));
    EXPECT_EQ(SwitchError(SwitchError::Kind::screenLocked), SwitchError(SwitchError::Kind::screenLocked));
}

TEST(SwitchResultTest, DescribesElapsedInWholeMilliseconds)
{
    // The elapsed time is cut, not rounded: 0.4129 seconds is 412.9 ms and prints as 412.
    EXPECT_EQ((SwitchResult{true, EngineKind::helperWindow, 1, 0.4129}.description()),
              QStringLiteral("helperWindow landed=true attempts=1 elapsed=412ms"));
    // The printed name of swipe is dockSwipe, so the text cannot be derived from the enumerator.
    EXPECT_EQ((SwitchResult{true, EngineKind::swipe, 2, 0.0004}.description()),
              QStringLiteral("dockSwipe landed=true attempts=2 elapsed=0ms"));
    EXPECT_EQ(engineKindFromRawValue("fullscreenActivation"), EngineKind::fullscreenActivation);
    // Names are matched with their case, so only the spelling helperWindow is accepted.
    EXPECT_EQ(engineKindFromRawValue("HelperWindow"), std::nullopt);
    EXPECT_EQ(engineKindFromRawValue(""), std::nullopt);
}
