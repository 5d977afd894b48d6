#pragma once

#include "Vorlune/board/BoardDesktopOperations.h"
#include "Vorlune/board/BoardServices.h"

namespace vorlune::app {

class AppState;

// The Board's services, taken from the hub that owns them; the hub must outlive
// what is built with them.
BoardServices boardServices(AppState &state);
BoardDesktopOperations::Services boardOperationServices(AppState &state);

} // namespace vorlune::app
