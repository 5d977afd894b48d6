/*
 * Builds an error's message from its kind and detail; a database error's detail is passed on
 * unchanged, the others get a sentence around it.
 */
#include "core/tracking/TrackingError.h"

namespace vorlune {

QString TrackingError::description() const
{
    switch (m_kind) {
    case Kind::database:
        return m_detail;
    case Kind::unreadableRow:
        return QStringLiteral("A row of the tracking database could not be read: ") + m_detail;
    case Kind::folder:
        return QStringLiteral("The folder \u201C") + m_detail + QStringLiteral("\u201D could not be created.");
    case Kind::invalidArgument:
        return QStringLiteral("Invalid value for the tracking database: ") + m_detail;
    }
    // Reached just for a value outside the enumerators.
    return {};
}

} // namespace vorlune
