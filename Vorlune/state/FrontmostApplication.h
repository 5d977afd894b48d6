#pragma once

#include "Vorlune/state/AppState.h"

namespace vorlune {
class WindowServer;
}

namespace vorlune::app {

// The application of the frontmost ordinary window shown now (window managers raise
// the window they activate), with its desktop-entry id and name where the system
// knows them; none when no ordinary window is shown or the list cannot be read.
std::optional<FrontmostApp> frontmostApplication(WindowServer &server);

} // namespace vorlune::app
