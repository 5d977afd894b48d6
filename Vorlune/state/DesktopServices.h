#pragma once

namespace vorlune {
class DesktopCatalog;
class LiveSpaceProvider;
} // namespace vorlune

namespace vorlune::app {

class AppSettings;

// What most features read: the preferences, the desktops, and the display under
// the pointer or holding the focus. A feature's own services extend it.
struct DesktopServices {
    AppSettings &settings;
    DesktopCatalog &catalog;
    LiveSpaceProvider &provider;
};

} // namespace vorlune::app
