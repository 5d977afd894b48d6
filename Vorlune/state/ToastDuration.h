#pragma once

namespace vorlune::app {

// How long a notice stays on screen, in seconds, when its sender has no reason to choose.
inline constexpr double standardToastDuration = 2.2;

} // namespace vorlune::app
