#pragma once

#include "Vorlune/settings/SettingsRouter.h"
#include "Vorlune/settings/SettingsWindow.h"

#include <QPointer>
#include <optional>

namespace vorlune::app {

// The one settings window of the application, with what it reaches and the pane it
// shows: the start-up builds it, fills in its services, and opens the window through it.
// The window is built on first use and goes with the catalog or with the host.
class SettingsHost {
public:
    SettingsHost() = default;
    ~SettingsHost();
    SettingsHost(const SettingsHost &) = delete;
    SettingsHost &operator=(const SettingsHost &) = delete;

    SettingsServices services;
    // Outlives the window, so the last pane stays chosen.
    SettingsRouter router;
    // Opens the window, building it on first use, or brings it back to the user,
    // restored and on the desktop in view, whatever the window manager did with it
    // (bringBack()). No tab keeps
    // the pane shown last; the key (or none) replaces the desktop the Desktops pane
    // brings into view. Nothing opens while the services have no catalog.
    void open(std::optional<SettingsTab> tab = std::nullopt, const std::optional<QString> &focusKey = std::nullopt);
    // The window once built.
    SettingsWindow *window() const { return m_window.data(); }

private:
    QPointer<SettingsWindow> m_window;
};

} // namespace vorlune::app
