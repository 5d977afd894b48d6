/*
 * Turns each kind of failure into one English sentence. Only the malformed kind adds its detail,
 * and a value outside the enum gives an empty string.
 */
#include "core/spaces/SpaceKitError.h"

namespace vorlune {

QString SpaceKitError::description() const
{
    switch (m_kind) {
    case Kind::malformed:
        return QStringLiteral("Unexpected desktop data from the window manager: ") + m_detail + u'.';
    case Kind::ewmhUnavailable:
        return QStringLiteral("This window manager does not expose the desktop APIs Vorlune needs.");
    case Kind::enumerationFailed:
        return QStringLiteral("Could not read the list of desktops.");
    }
    return {};
}

} // namespace vorlune
