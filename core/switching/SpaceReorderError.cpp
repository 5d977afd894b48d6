/*
 * Turns the reason a reorder did not start into the sentence shown to the user, delegating to the
 * wrapped switch error for session failures.
 */
#include "core/switching/SpaceReorderError.h"

namespace vorlune {

QString SpaceReorderError::description() const
{
    switch (m_kind) {
    case Kind::session:
        // The implicit constructor also takes Kind::session without an error, so the optional is
        // tested before it is dereferenced.
        return m_session ? m_session->description() : QString();
    case Kind::accessibilityNotTrusted:
        return QStringLiteral("Changing the desktop order needs the XTest and XInput2 extensions of the X server.");
    case Kind::mruSpacesOn:
        // The sentence has no full stop.
        return QStringLiteral("Turn off the window manager's automatic rearranging of desktops by most recent "
                              "use to let Vorlune change the order");
    case Kind::overviewOpen:
        return QStringLiteral("Close the desktop overview first.");
    case Kind::displayNotAttached:
        return QStringLiteral("That display is not connected.");
    case Kind::displayNotInSnapshot:
        return QStringLiteral("The window manager did not report any desktops on that display.");
    case Kind::overviewDidNotOpen:
        // This text and the next answer failures met after trying to open the overview, so they
        // reassure the user that the order is intact.
        return QStringLiteral("The desktop overview did not open. Nothing was changed.");
    case Kind::spacesBarNotFound:
        return QStringLiteral(
            "The desktop overview did not show the desktop thumbnails for that display. Nothing was changed.");
    }
    return {};
}

} // namespace vorlune
