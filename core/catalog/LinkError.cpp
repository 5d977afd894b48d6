/*
 * Words a refused link, passing on the name error's own sentence when there is one.
 */
#include "core/catalog/LinkError.h"

namespace vorlune {

QString LinkError::description() const
{
    if (m_kind == Kind::duplicateName && m_nameError)
        return m_nameError->description();
    return QStringLiteral("Only desktops on two different displays can be linked.");
}

} // namespace vorlune
