#pragma once

#include "Vorlune/state/SwitchActions.h"

namespace vorlune {
class DesktopCatalog;
class DisplaySource;
} // namespace vorlune

namespace vorlune::app {

class AppSettings;

// What the pointer overlays reach: the preferences that turn them on, the
// desktops they offer, the screens they cover and the switch a pick starts.
struct OverlayServices {
    AppSettings &settings;
    DesktopCatalog &catalog;
    DisplaySource &displays;
    SwitchActions switches;
};

} // namespace vorlune::app
