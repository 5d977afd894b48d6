#include "platform/x11/X11DesktopNames.h"

#include "platform/x11/X11WindowServer.h"

namespace vorlune::x11 {

std::optional<QList<NamedDesktop>> X11DesktopNames::read()
{
    const std::optional<DesktopIdentityList> identities = m_server.desktopIdentities();
    if (!identities)
        return std::nullopt;
    const QStringList names = m_server.desktopNames();
    QList<NamedDesktop> result;
    for (qsizetype i = 0; i < identities->desktops.size(); ++i)
        result.append({identities->desktops[i].uuid, names.value(i)});
    return result;
}

bool X11DesktopNames::write(const QStringList &names)
{
    return m_server.setDesktopNames(names);
}

} // namespace vorlune::x11
