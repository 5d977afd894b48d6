/*
 * Turns each kind of action failure into the text for the run report; a system error's text passes
 * through unchanged, and a cancellation has a fixed text because it carries no payload.
 */
#include "core/automations/AutomationError.h"

namespace vorlune {

QString AutomationError::description() const
{
    switch (m_kind) {
    case Kind::timeout: return m_first + QStringLiteral(" took too long.");
    case Kind::failed: return m_first + QStringLiteral(" failed: ") + m_second;
    case Kind::cancelled: return QStringLiteral("The action was cancelled.");
    case Kind::system: return m_first;
    }
    return {};
}

} // namespace vorlune
