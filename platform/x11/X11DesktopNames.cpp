/*
 * Pairs the desktops' names with their identities, and keeps a second set of names in two
 * properties on the root window. The current names go through the window server object, while the
 * kept ones are read and written directly on its connection. Those two directions mirror each
 * other: a flat list of identity and name pairs, plus a list of identities that tells a missing
 * name from an empty one.
 */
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
    // Names belong to desktops by position. With four desktops and two stored names, the last two
    // get an empty text and false; names beyond the last desktop are ignored.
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
const QByteArray unlistedAtomName = QByteArrayLiteral("_VORLUNE_UNLISTED_DESKTOPS");

QByteArray utf8Texts(const QStringList &texts)
{
    QByteArray data;
    for (const QString &text : texts) {
        // A NUL inside a name would end it early and shift every identity and name after it.
        data.append(text.toUtf8().replace('\0', ' '));
        data.append('\0');
    }
    return data;
}

} // namespace

QHash<QString, std::optional<QString>> X11DesktopNames::keptOwnNames()
{
    xcb_connection_t *connection = m_server.connection();
    if (!connection)
        return {};
    const QList<xcb_atom_t> atoms = xcb::internAtoms(connection, {keptAtomName, unlistedAtomName, "UTF8_STRING"});
    const xcb_window_t root = m_server.rootWindow();
    const auto keptCookie = xcb::request(connection, root, atoms[0], atoms[2]);
    const auto unlistedCookie = xcb::request(connection, root, atoms[1], atoms[2]);
    const auto list = xcb::utf8List(xcb::reply(connection, keptCookie), atoms[2]);
    const QStringList unlisted =
        xcb::utf8List(xcb::reply(connection, unlistedCookie), atoms[2]).value_or(QStringList());
    QHash<QString, std::optional<QString>> names;
    // An identity at the end without a name after it is dropped.
    for (qsizetype i = 0; list && i + 1 < list->size(); i += 2) {
        const QString &uuid = list->at(i);
        const QString &name = list->at(i + 1);
        // Only an empty name is looked up in the unlisted identities: found there it means no
        // name, otherwise a name that is really empty. A name with text stands either way.
        names.insert(uuid, name.isEmpty() && unlisted.contains(uuid) ? std::nullopt : std::optional(name));
    }
    return names;
}

void X11DesktopNames::keepOwnNames(const QHash<QString, std::optional<QString>> &names)
{
    xcb_connection_t *connection = m_server.connection();
    if (!connection)
        return;
    const QList<xcb_atom_t> atoms = xcb::internAtoms(connection, {keptAtomName, unlistedAtomName, "UTF8_STRING"});
    const xcb_window_t root = m_server.rootWindow();
    QStringList keys = names.keys();
    // QHash has no fixed order; sorting gives the same names the same bytes on each write.
    std::sort(keys.begin(), keys.end());
    QStringList kept;
    QStringList unlisted;
    for (const QString &key : std::as_const(keys)) {
        const std::optional<QString> &name = names.value(key);
        kept << key << name.value_or(QString());
        if (!name)
            unlisted << key;
    }
    const auto keep = [&](xcb_atom_t atom, const QStringList &texts) {
        if (texts.isEmpty()) {
            xcb_delete_property(connection, root, atom);
        } else {
            const QByteArray data = utf8Texts(texts);
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, atom, atoms[2], 8, quint32(data.size()),
                                data.constData());
        }
    };
    // The server handles these in order, so when the kept names change, the list needed to
    // interpret them is already in place.
    keep(atoms[1], unlisted);
    keep(atoms[0], kept);
    // No reply is awaited here, so the requests could otherwise stay in xcb's output buffer.
    xcb_flush(connection);
}

} // namespace vorlune::x11
