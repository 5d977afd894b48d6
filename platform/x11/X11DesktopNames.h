#pragma once

#include "core/spaces/DesktopNamesProperty.h"

namespace vorlune::x11 {

class X11WindowServer;

// _NET_DESKTOP_NAMES paired with the desktops' identities on the root window.
// The window manager's own names are kept beside them in
// _VORLUNE_OWN_DESKTOP_NAMES (UTF8_STRING: identity, name, identity, name, ...;
// an empty name where it had none), and the identities of the desktops its names
// held no entry for in _VORLUNE_UNLISTED_DESKTOPS (UTF8_STRING), which a run that
// knows only the first property reads as having no name.
class X11DesktopNames : public DesktopNamesProperty {
public:
    explicit X11DesktopNames(X11WindowServer &server) : m_server(server) {}

    std::optional<QList<NamedDesktop>> read() override;
    bool write(const QStringList &names) override;
    QHash<QString, std::optional<QString>> keptOwnNames() override;
    void keepOwnNames(const QHash<QString, std::optional<QString>> &names) override;

private:
    X11WindowServer &m_server;
};

} // namespace vorlune::x11
