/*
 * Builds one sentence for each kind of store error from the payload that kind carries, the reason
 * or the schema number; a failed save passes its reason on unaltered.
 */
#include "core/automations/AutomationStoreError.h"

namespace vorlune {

QString AutomationStoreError::description() const
{
    switch (m_kind) {
    case Kind::notLoaded:
        return QStringLiteral("automations.json could not be read (") + m_reason
            + QStringLiteral("); changes are not saved until it can be.");
    case Kind::unsupportedSchema:
        return QStringLiteral("automations.json uses schema ") + QString::number(m_version)
            + QStringLiteral(", which this version cannot read.");
    case Kind::saveFailed: return m_reason;
    }
    return {};
}

} // namespace vorlune
