/*
 * Maps each WindowServerCall to a fixed string spelled like its enumerator, whether or not the
 * call is present.
 */
#include "core/spaces/WindowServer.h"

namespace vorlune {

QString windowServerCallName(WindowServerCall call)
{
    // There is no default case, so a compiler that checks enum switches can point out an
    // enumerator added without a name.
    switch (call) {
    case WindowServerCall::connectionId: return QStringLiteral("connectionId");
    case WindowServerCall::desktopsByDisplay: return QStringLiteral("desktopsByDisplay");
    case WindowServerCall::currentSpaceOnDisplay: return QStringLiteral("currentSpaceOnDisplay");
    case WindowServerCall::activeDisplayIdentifier: return QStringLiteral("activeDisplayIdentifier");
    case WindowServerCall::spaceType: return QStringLiteral("spaceType");
    case WindowServerCall::isDisplayAnimating: return QStringLiteral("isDisplayAnimating");
    case WindowServerCall::spacesForWindows: return QStringLiteral("spacesForWindows");
    case WindowServerCall::addWindowsToSpaces: return QStringLiteral("addWindowsToSpaces");
    case WindowServerCall::removeWindowsFromSpaces: return QStringLiteral("removeWindowsFromSpaces");
    }
    // A value outside the enumerators gives a null string.
    return {};
}

} // namespace vorlune
