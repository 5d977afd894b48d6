#pragma once

#include "Vorlune/state/AppState.h"

namespace vorlune {
class WindowServer;
}

namespace vorlune::app {

// The application of the focused window when it is an ordinary window shown now,
// else of the frontmost ordinary window shown (window managers raise the window
// they activate), with its desktop-entry id and name where the system knows them;
// none when no ordinary window is shown or the list cannot be read. Vorlune's own
// windows (those of `ownPid`: the switching helper, the Board, a note) are never
// the frontmost application: on an empty desktop there is none.
std::optional<FrontmostApp> frontmostApplication(WindowServer &server, qint64 ownPid);

} // namespace vorlune::app
