#pragma once

namespace vorlune::OverviewTiming {

// Seconds unless noted. The overview animates at its own pace, so these are
// fixed: shorter waits read the bar before it has settled.
inline constexpr double openTimeout = 3.0;
inline constexpr double pollInterval = 0.1;
inline constexpr double openSettle = 0.5;
inline constexpr double revealHoverPause = 0.1;
inline constexpr double revealApproachPause = 0.15;
inline constexpr double revealSettle = 0.7;
inline constexpr int revealPasses = 3;
inline constexpr double pressHoverPause = 0.1;
inline constexpr double pressHold = 0.35;
inline constexpr int nudgeSteps = 5;
inline constexpr double nudgeDistance = 2.0; // points
inline constexpr int dragSteps = 30;
inline constexpr double dragStepInterval = 0.016;
inline constexpr double dropSettle = 0.15;
inline constexpr double verifySettle = 0.3;
inline constexpr double dragOvershoot = 60.0; // points
inline constexpr double closeTimeout = 1.5;
inline constexpr double closeSettle = 0.4;

} // namespace vorlune::OverviewTiming
