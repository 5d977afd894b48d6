#include "platform/x11/X11DesktopNames.h"

#include "platform/x11/X11WindowServer.h"
#include "platform/x11/Xcb.h"

#include <algorithm>

namespace vorlune::x11 {

std::optional<QList<NamedDesktop>> X11DesktopNames::read()
{
    const std::optional<DesktopIdentityList> identities = m_server.desktopIdentities();
    if (!identities)
        return std::nullopt;
    const QStringList names = m_server.storedDesktopNames().value_or(QStringList());
    QList<NamedDesktop> result;
    for (qsizetype i = 0; i < identities->desktops.size(); ++i)
        result.append({identities->desktops[i].uuid, names.value(i), i < names.size()});
    return result;
}

bool X11DesktopNames::write(const QStringList &names)
{
    return m_server.setDesktopNames(names);
}

namespace {

const QByteArray keptAtomName = QByteArrayLiteral("_VORLUNE_OWN_DESKTOP_NAMES");

} // namespace

QHash<QString, QString> X11DesktopNames::keptOwnNames()
{
    xcb_connection_t *connection = m_server.connection();
    if (!connection)
        return {};
    const QList<xcb_atom_t> atoms = xcb::internAtoms(connection, {keptAtomName, "UTF8_STRING"});
    const auto list = xcb::utf8List(
        xcb::reply(connection, xcb::request(connection, m_server.rootWindow(), atoms[0], atoms[1])), atoms[1]);
    QHash<QString, QString> names;
    for (qsizetype i = 0; list && i + 1 < list->size(); i += 2)
        names.insert(list->at(i), list->at(i + 1));
    return names;
}

void X11DesktopNames::keepOwnNames(const QHash<QString, QString> &names)
{
    xcb_connection_t *connection = m_server.connection();
    if (!connection)
        return;
    const QList<xcb_atom_t> atoms = xcb::internAtoms(connection, {keptAtomName, "UTF8_STRING"});
    if (names.isEmpty()) {
        xcb_delete_property(connection, m_server.rootWindow(), atoms[0]);
    } else {
        QStringList keys = names.keys();
        std::sort(keys.begin(), keys.end());
        QByteArray data;
        for (const QString &key : std::as_const(keys)) {
            for (const QString &text : {key, names.value(key)}) {
                data.append(text.toUtf8().replace('\0', ' '));
                data.append('\0');
            }
        }
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, m_server.rootWindow(), atoms[0], atoms[1], 8,
                            quint32(data.size()), data.constData());
    }
    xcb_flush(connection);
}

} // namespace vorlune::x11
