#pragma once

namespace vorlune::app {

// How far an ease-out motion has come (0 to 1) at `progress` (0 to 1) of its
// duration: quick at first, slowing into place.
double easeOut(double progress);

} // namespace vorlune::app
