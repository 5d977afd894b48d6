#include "Vorlune/state/FrontmostApplication.h"

#include "core/spaces/WindowServer.h"

namespace vorlune::app {

namespace {

bool isOthersOrdinaryWindow(const WindowInfo &window, qint64 ownPid)
{
    return window.layer.value_or(0) == 0 && window.ownerPid && *window.ownerPid != ownPid;
}

FrontmostApp applicationOf(WindowServer &server, const WindowInfo &window)
{
    FrontmostApp app;
    if (const auto running = server.runningApplication(*window.ownerPid)) {
        app.bundleId = running->bundleId;
        app.name = running->name;
    }
    if (!app.name)
        app.name = window.ownerName;
    return app;
}

} // namespace

std::optional<FrontmostApp> frontmostApplication(WindowServer &server, qint64 ownPid)
{
    // The focused window is the one the window manager raised last; asking for it
    // alone spares reading every window at each switch.
    if (const auto focused = server.focusedWindow(); focused && isOthersOrdinaryWindow(*focused, ownPid))
        return applicationOf(server, *focused);
    const auto windows = server.windowList(WindowListOption::onScreenOnly);
    if (!windows)
        return std::nullopt;
    for (const WindowInfo &window : *windows) {
        if (isOthersOrdinaryWindow(window, ownPid))
            return applicationOf(server, window);
    }
    return std::nullopt;
}

} // namespace vorlune::app
