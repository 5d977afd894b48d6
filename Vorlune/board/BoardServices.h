#pragma once

#include "core/switching/SwitchFailure.h"

#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace vorlune {
class DesktopCatalog;
class DisplayHelpers;
class LiveSpaceProvider;
class NameStore;
class EwmhSupport;
class WindowPictureSource;
} // namespace vorlune

namespace vorlune::app {

class AppSettings;

// Switches to the desktop with this key (its whole linked group, display after
// display); `done` runs on the main thread.
using SwitchToDesktop = std::function<void(const QString &key, SwitchCompletion done)>;

// What the Board's surfaces work with. The application builds and owns each
// service and hands the Board this set; the Board keeps copies of the references.
struct BoardServices {
    DesktopCatalog &catalog;
    AppSettings &settings;
    LiveSpaceProvider &provider;
    NameStore &store;
    DisplayHelpers &displayHelpers;
    EwmhSupport &ewmh;
    // None: tiles show no pictures.
    WindowPictureSource *windowPictures = nullptr;
    SwitchToDesktop switchTo;
    // Why the desktop-overview key cannot open the Board; none while it works or is off.
    std::function<std::optional<QString>()> overviewKeyProblem;
    // Whether a compositing manager runs, asked before each showing of a panel; none:
    // one runs, as with no X connection.
    std::function<bool()> isCompositing;
    // Asks the window manager, before each showing of a panel, to let it cover its
    // screen and keep it off taskbars and pagers; none asks nothing.
    std::function<void(QWidget &panel)> prepareToMap;
    // Asks the window manager, before each showing of a prompt the Board opens, to
    // keep it above others and off taskbars and pagers, as a dialog that cannot be
    // minimised; none asks nothing.
    std::function<void(QWidget &prompt)> preparePrompt;
};

} // namespace vorlune::app
