#include "Vorlune/state/FrontmostApplication.h"

#include "core/spaces/WindowServer.h"

namespace vorlune::app {

std::optional<FrontmostApp> frontmostApplication(WindowServer &server, qint64 ownPid)
{
    const auto windows = server.copyWindowList(WindowListOption::onScreenOnly);
    if (!windows)
        return std::nullopt;
    for (const WindowInfo &window : *windows) {
        if (window.layer.value_or(0) != 0 || !window.ownerPid || *window.ownerPid == ownPid)
            continue;
        FrontmostApp app;
        if (const auto running = server.runningApplication(*window.ownerPid)) {
            app.bundleId = running->bundleId;
            app.name = running->name;
        }
        if (!app.name)
            app.name = window.ownerName;
        return app;
    }
    return std::nullopt;
}

} // namespace vorlune::app
