#include "core/spaces/WindowServer.h"

namespace vorlune {

QString windowServerFunctionName(WindowServerFunction function)
{
    switch (function) {
    case WindowServerFunction::mainConnectionId: return QStringLiteral("mainConnectionId");
    case WindowServerFunction::copyManagedDisplaySpaces: return QStringLiteral("copyManagedDisplaySpaces");
    case WindowServerFunction::getActiveSpace: return QStringLiteral("getActiveSpace");
    case WindowServerFunction::managedDisplayGetCurrentSpace: return QStringLiteral("managedDisplayGetCurrentSpace");
    case WindowServerFunction::copyActiveMenuBarDisplayIdentifier:
        return QStringLiteral("copyActiveMenuBarDisplayIdentifier");
    case WindowServerFunction::copyManagedDisplayForSpace: return QStringLiteral("copyManagedDisplayForSpace");
    case WindowServerFunction::spaceGetType: return QStringLiteral("spaceGetType");
    case WindowServerFunction::managedDisplayIsAnimating: return QStringLiteral("managedDisplayIsAnimating");
    case WindowServerFunction::copyBestManagedDisplayForPoint: return QStringLiteral("copyBestManagedDisplayForPoint");
    case WindowServerFunction::copySpacesForWindows: return QStringLiteral("copySpacesForWindows");
    case WindowServerFunction::addWindowsToSpaces: return QStringLiteral("addWindowsToSpaces");
    case WindowServerFunction::removeWindowsFromSpaces: return QStringLiteral("removeWindowsFromSpaces");
    case WindowServerFunction::getWindowWorkspace: return QStringLiteral("getWindowWorkspace");
    case WindowServerFunction::spaceCreate: return QStringLiteral("spaceCreate");
    case WindowServerFunction::spaceDestroy: return QStringLiteral("spaceDestroy");
    case WindowServerFunction::spaceSetAbsoluteLevel: return QStringLiteral("spaceSetAbsoluteLevel");
    case WindowServerFunction::showSpaces: return QStringLiteral("showSpaces");
    case WindowServerFunction::hideSpaces: return QStringLiteral("hideSpaces");
    case WindowServerFunction::managedDisplaySetCurrentSpace: return QStringLiteral("managedDisplaySetCurrentSpace");
    }
    return {};
}

} // namespace vorlune
