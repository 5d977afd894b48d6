/*
 * Builds the one sentence a user sees for a store failure, from the schema number or the reason
 * text, whichever the kind carries.
 */
#include "core/catalog/NameStoreError.h"

namespace vorlune {

QString NameStoreError::description() const
{
    switch (m_kind) {
    case Kind::unsupportedSchema:
        return QStringLiteral("desktops.json uses schema ") + QString::number(m_version)
            + QStringLiteral(", which this version cannot read.");
    case Kind::notLoaded:
        return QStringLiteral("desktops.json could not be read: ") + m_reason
            + QStringLiteral(". Names are not being saved until it can.");
    case Kind::writeFailed:
        return QStringLiteral("desktops.json could not be saved: ") + m_reason + u'.';
    }
    // For a value outside the enumerators; the switch has no default.
    return {};
}

} // namespace vorlune
