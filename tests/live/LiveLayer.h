/*
 * Wires the live desktop layer over one X display: the window server and the display source get
 * the same display, and the provider takes its snapshots through the helpers built on them.
 */
#pragma once

#include "core/spaces/LiveSpaceProvider.h"
#include "platform/x11/RandrDisplaySource.h"
#include "platform/x11/X11WindowServer.h"

#include <QTemporaryDir>

namespace vorlune::test {

// The live desktop layer as the application wires it, with a mirror file of its own.
struct LiveLayer {
    explicit LiveLayer(const QByteArray &display = {}, const QString &identityFile = {})
        : server(x11::X11WindowServer::Options{display, identityFile.isEmpty() ? folder.filePath("ids.json")
                                                                               : identityFile})
        , api(server)
        , displaySource(display)
        , displays(displaySource)
        , provider(api, displays)
    {
    }

    // Only the first display's spaces are listed, in snapshot order; with no snapshot or no
    // display the list is empty.
    QStringList uuids()
    {
        QStringList result;
        const auto snapshot = provider.snapshot();
        if (snapshot && !snapshot->displays.isEmpty()) {
            for (const Space &space : snapshot->displays.front().spaces)
                result.append(space.uuid);
        }
        return result;
    }

    // Must stay first: the server's initialiser may already ask it for a path.
    QTemporaryDir folder;
    x11::X11WindowServer server;
    EwmhSupport api;
    x11::RandrDisplaySource displaySource;
    DisplayHelpers displays;
    LiveSpaceProvider provider;
};

} // namespace vorlune::test
