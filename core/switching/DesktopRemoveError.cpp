/*
 * Gives each refusal kind its sentence for the user; the switch names every kind without a
 * default, and a value outside them falls through to an empty string.
 */
#include "core/switching/DesktopRemoveError.h"

#include "core/switching/OverviewTexts.h"

namespace vorlune {

QString DesktopRemoveError::description() const
{
    switch (m_kind) {
    case Kind::notAUserDesktop:
        return QStringLiteral(
            "Only a regular desktop can be deleted. A fullscreen app leaves fullscreen from its own window.");
    case Kind::lastOnDisplay:
        return QStringLiteral("A display keeps at least one desktop.");
    case Kind::notOnDisplay:
        return overviewtext::notOnDisplayAnyMore;
    }
    return {};
}

} // namespace vorlune
