#include "core/catalog/WindowManagerNames.h"

#include "core/catalog/DesktopCatalog.h"
#include "core/common/AssignChanged.h"
#include "core/spaces/DesktopNamesProperty.h"

#include <QTimer>
#include <algorithm>

namespace vorlune {

WindowManagerNames::WindowManagerNames(DesktopCatalog &catalog, DesktopNamesProperty &property, QObject *parent)
    : QObject(parent), m_catalog(catalog), m_property(property)
{
    // Off too, the window manager's names are followed: unnamed desktops may be called by them.
    connect(&m_catalog, &DesktopCatalog::displaysChanged, this, &WindowManagerNames::catalogChanged);
    scheduleSync();
}

WindowManagerNames::~WindowManagerNames() = default;

void WindowManagerNames::setEnabled(bool on)
{
    if (on == m_enabled)
        return;
    if (!on) {
        restore();
        return;
    }
    m_enabled = true;
    m_yielding = false;
    m_rewrites = 0;
    // Names a run that ended without putting them back left behind.
    const QHash<QString, std::optional<QString>> kept = m_property.keptOwnNames();
    for (auto it = kept.cbegin(); it != kept.cend(); ++it) {
        if (!m_ownNames.contains(it.key()))
            learnOwnName(it.key(), it.value(), m_places.value(it.key(), -1), it.value().has_value());
    }
    sync();
}

void WindowManagerNames::setNamedOnly(bool on)
{
    m_catalog.setLabelsNamedOnly(on);
    scheduleSync();
}

void WindowManagerNames::propertyChanged()
{
    scheduleSync();
}

QHash<QString, QString> WindowManagerNames::wantedNames() const
{
    QHash<QString, QString> names;
    for (const Desktop &desktop : m_catalog.allDesktops()) {
        if (desktop.space.uuid.isEmpty())
            continue;
        // An unnamed desktop with a name of the window manager's is called by it:
        // that name stays the window manager's, and is not written as Vorlune's.
        if (desktop.hasName() || (!m_catalog.labelsNamedOnly() && !ownNameOf(desktop.space.uuid)))
            names.insert(desktop.space.uuid, desktop.displayName());
    }
    return names;
}

std::optional<QString> WindowManagerNames::ownNameOf(const QString &uuid) const
{
    const std::optional<QString> own = m_ownNames.value(uuid);
    return own && !own->isEmpty() ? own : std::nullopt;
}

std::optional<QString> WindowManagerNames::ownNameAt(const QString &uuid, std::optional<int> place) const
{
    const auto numbered = m_numberedOwnNames.constFind(uuid);
    if (place && *place >= 0 && numbered != m_numberedOwnNames.cend())
        return numbered->nameAt(*place);
    return m_ownNames.value(uuid);
}

void WindowManagerNames::learnOwnName(const QString &uuid, const std::optional<QString> &name, int place,
                                      bool listed)
{
    const bool named = name && !name->isEmpty();
    m_ownNames.insert(uuid, named ? name : std::nullopt);
    if (!named && !listed)
        m_unlisted.insert(uuid);
    else
        m_unlisted.remove(uuid);
    if (name && m_numbering && m_numbering->numbers(*name, place))
        m_numberedOwnNames.insert(uuid, *m_numbering);
    else
        m_numberedOwnNames.remove(uuid);
}

void WindowManagerNames::learnFirstOwnName(const QString &uuid, const QString &name, int place, bool listed,
                                           const QList<NamedDesktop> &present)
{
    bool gone = false;
    if (!name.isEmpty() && !(m_numbering && m_numbering->numbers(name, place))) {
        for (auto it = m_ownNames.cbegin(); it != m_ownNames.cend() && !gone; ++it) {
            gone = it.value() == name && std::none_of(present.cbegin(), present.cend(), [&](const NamedDesktop &d) {
                       return d.uuid == it.key();
                   });
        }
    }
    learnOwnName(uuid, gone ? std::nullopt : std::optional(name), place, listed);
}

void WindowManagerNames::readPlaces(const QList<NamedDesktop> &present,
                                    const std::function<bool(const NamedDesktop &)> &isOurs)
{
    m_places.clear();
    QStringList theirs;
    for (qsizetype i = 0; i < present.size(); ++i) {
        m_places.insert(present[i].uuid, int(i));
        theirs.append(isOurs(present[i]) ? QString() : present[i].name);
    }
    if (const auto numbering = DesktopNumbering::among(theirs))
        m_numbering = numbering;
}

void WindowManagerNames::shareOwnNames()
{
    QHash<QString, QString> named;
    for (auto it = m_ownNames.cbegin(); it != m_ownNames.cend(); ++it) {
        const std::optional<QString> name = ownNameAt(it.key(), m_places.value(it.key(), -1));
        if (!it.key().isEmpty() && name && !name->isEmpty())
            named.insert(it.key(), *name);
    }
    m_catalog.setWindowManagerNames(named);
}

void WindowManagerNames::learnOwnNames()
{
    // While off, Vorlune writes nothing: every name shown is the window manager's.
    const std::optional<QList<NamedDesktop>> desktops = m_property.read();
    if (!desktops)
        return;
    readPlaces(*desktops, [](const NamedDesktop &) { return false; });
    for (qsizetype i = 0; i < desktops->size(); ++i) {
        const NamedDesktop &desktop = (*desktops)[i];
        if (m_ownNames.contains(desktop.uuid))
            learnOwnName(desktop.uuid, desktop.name, int(i), desktop.listed);
        else
            learnFirstOwnName(desktop.uuid, desktop.name, int(i), desktop.listed, *desktops);
    }
    shareOwnNames();
}

void WindowManagerNames::scheduleSync()
{
    // Several changes in one turn of the event loop (a reorder changes the
    // names, the identities and the catalog) are read once, all together.
    if (m_syncQueued)
        return;
    m_syncQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_syncQueued = false;
        m_readFor = catalogNames();
        if (m_enabled)
            sync();
        else
            learnOwnNames();
    });
}

void WindowManagerNames::catalogChanged()
{
    if (catalogNames() != m_readFor)
        scheduleSync();
}

QStringList WindowManagerNames::catalogNames() const
{
    QStringList names;
    for (const Desktop &desktop : m_catalog.allDesktops())
        names << desktop.space.uuid << desktop.displayName() << (desktop.hasName() ? QStringLiteral("1") : QStringLiteral("0"));
    return names;
}

bool WindowManagerNames::isVorluneName(const QString &name, const QHash<QString, QString> &wanted) const
{
    if (name.isEmpty())
        return false;
    if (m_ourNames.contains(name))
        return true;
    for (const QString &ours : wanted) {
        if (ours == name)
            return true;
    }
    return false;
}

QStringList WindowManagerNames::namesToWrite(const QList<std::optional<QString>> &names) const
{
    // A desktop the window manager had no name for gets the name it would show:
    // its numbering, or, where none is known, no name when the list can end before
    // it, and otherwise the label Vorlune calls it by.
    qsizetype length = names.size();
    while (!m_numbering && length > 0 && !names[length - 1])
        --length;
    QStringList result;
    for (qsizetype i = 0; i < length; ++i)
        result.append(names[i] && !names[i]->isEmpty() ? *names[i] : nameWithoutOwnAt(int(i)));
    return result;
}

QString WindowManagerNames::nameWithoutOwnAt(int place) const
{
    return m_numbering ? m_numbering->nameAt(place) : Desktop::unnamedLabel(place + 1, std::nullopt);
}

QStringList WindowManagerNames::namesToPutBack(QList<std::optional<QString>> names,
                                           const QList<NamedDesktop> &desktops, const QSet<QString> &unlisted) const
{
    while (!names.isEmpty() && !names.last() && unlisted.contains(desktops.value(names.size() - 1).uuid))
        names.removeLast();
    return namesToWrite(names);
}

bool WindowManagerNames::differs(const QStringList &written, const QList<NamedDesktop> &present)
{
    // An empty entry shows as a blank, a missing one as the window manager's default.
    for (qsizetype i = 0; i < present.size(); ++i) {
        if ((i < written.size()) != present[i].listed || written.value(i) != present[i].name)
            return true;
    }
    return false;
}

void WindowManagerNames::writeNames(const QStringList &written, const std::optional<QList<NamedDesktop>> &shown)
{
    if (!shown || differs(written, *shown))
        m_property.write(written);
}

void WindowManagerNames::writeFollowing(const QStringList &uuids, const std::optional<QList<NamedDesktop>> &shown)
{
    const QHash<QString, QString> wanted = m_enabled && !m_yielding ? wantedNames() : QHash<QString, QString>();
    m_places.clear();
    QList<std::optional<QString>> names;
    for (qsizetype i = 0; i < uuids.size(); ++i) {
        m_places.insert(uuids[i], int(i));
        names.append(wanted.contains(uuids[i]) ? std::optional(wanted.value(uuids[i])) : ownNameAt(uuids[i], int(i)));
    }
    const QStringList written = namesToWrite(names);
    if (m_enabled) {
        keepOwnNames();
        m_written.clear();
        for (qsizetype i = 0; i < uuids.size(); ++i)
            m_written.insert(uuids[i], written.value(i));
        for (const QString &name : wanted)
            m_ourNames.insert(name);
    }
    writeNames(written, shown);
}

void WindowManagerNames::desktopsReordered(const QList<int> &order)
{
    // The names still stand by the old places: the desktops are taken by where
    // they were at the last read, or the last reorder.
    QStringList before(m_places.size());
    for (auto it = m_places.cbegin(); it != m_places.cend(); ++it) {
        if (it.value() >= 0 && it.value() < before.size())
            before[it.value()] = it.key();
    }
    QStringList uuids;
    for (const int from : order) {
        // Desktops not read yet: the next read of the names follows them.
        if (from < 0 || from >= before.size() || before[from].isEmpty())
            return;
        uuids.append(before[from]);
    }
    writeFollowing(uuids, std::nullopt);
}

void WindowManagerNames::desktopCountChanged()
{
    const std::optional<QList<NamedDesktop>> desktops = m_property.read();
    if (!desktops)
        return;
    QStringList uuids;
    for (const NamedDesktop &desktop : *desktops)
        uuids.append(desktop.uuid);
    writeFollowing(uuids, desktops);
}

void WindowManagerNames::sync()
{
    const std::optional<QList<NamedDesktop>> desktops = m_property.read();
    if (!desktops)
        return;
    // First what the window manager (or another program) shows now, with the names
    // Vorlune would write so far; then Vorlune's names, which depend on it.
    const QHash<QString, QString> before = wantedNames();
    // One of Vorlune's names found on a desktop (left there when the window
    // manager moved desktops, or by an earlier run) is never the window manager's.
    const auto vorlunes = [&](const NamedDesktop &desktop) {
        const auto written = m_written.constFind(desktop.uuid);
        return (written != m_written.constEnd() && *written == desktop.name) || isVorluneName(desktop.name, before);
    };
    readPlaces(*desktops, vorlunes);
    // A desktop the window manager has no name for shows what Vorlune writes there,
    // or what a run that ended abruptly left: no one else's name.
    const auto filledInByVorlune = [&](const NamedDesktop &desktop, int place) {
        return !before.contains(desktop.uuid) && m_ownNames.contains(desktop.uuid) && !ownNameOf(desktop.uuid)
               && desktop.name == nameWithoutOwnAt(place);
    };
    // Until Vorlune takes the names over, a desktop without an entry is one the
    // window manager did not name; afterwards, one that came since.
    const bool takenOver = !m_written.isEmpty();
    QSet<QString> overwrittenDesktops;
    for (qsizetype i = 0; i < desktops->size(); ++i) {
        const NamedDesktop &desktop = (*desktops)[i];
        const std::optional<QString> ours =
            before.contains(desktop.uuid) ? std::optional(before.value(desktop.uuid)) : std::nullopt;
        const bool isOurs = vorlunes(desktop) || filledInByVorlune(desktop, int(i));
        if (!m_ownNames.contains(desktop.uuid)) {
            learnFirstOwnName(desktop.uuid, isOurs ? QString() : desktop.name, int(i),
                              isOurs || desktop.listed || takenOver, *desktops);
        } else if (const QString own = ownNameAt(desktop.uuid, int(i)).value_or(QString());
                   !isOurs && desktop.name != ours.value_or(own)) {
            // Someone else wrote this name: it is the one to put back. The window
            // manager's numbering of the place showing (its names stay by place when
            // desktops move) is no one writing over Vorlune's.
            const bool numbering = m_numberedOwnNames.contains(desktop.uuid) && desktop.name == own;
            learnOwnName(desktop.uuid, desktop.name, int(i), desktop.listed);
            if (ours && !numbering)
                overwrittenDesktops.insert(desktop.uuid);
        }
    }
    shareOwnNames();

    const QHash<QString, QString> wanted = wantedNames();
    if (wanted != m_lastWanted) {
        // Vorlune's own names changed: they are written again even after yielding.
        m_lastWanted = wanted;
        m_rewrites = 0;
        m_yielding = false;
    }
    bool overwritten = false;
    QList<std::optional<QString>> names;
    for (qsizetype i = 0; i < desktops->size(); ++i) {
        const QString &uuid = (*desktops)[i].uuid;
        const bool ours = wanted.contains(uuid);
        overwritten = overwritten || (ours && overwrittenDesktops.contains(uuid));
        names.append(ours ? std::optional(wanted.value(uuid)) : ownNameAt(uuid, int(i)));
    }

    const QStringList written = namesToWrite(names);
    const bool needed = differs(written, *desktops);
    if (needed && overwritten && ++m_rewrites > maximumRewrites) {
        if (!m_yielding && log)
            log(QStringLiteral("Vorlune names: another program keeps rewriting the desktop names; its names stay "
                               "until a desktop is named again in Vorlune"));
        m_yielding = true;
    }
    if (needed && m_yielding)
        return;
    keepOwnNames();
    m_written.clear();
    for (qsizetype i = 0; i < desktops->size(); ++i)
        m_written.insert((*desktops)[i].uuid, written.value(i));
    for (const QString &name : wanted)
        m_ourNames.insert(name);
    writeNames(written, desktops);
}

void WindowManagerNames::putBackLeftNames()
{
    if (m_enabled)
        return;
    const QHash<QString, std::optional<QString>> kept = m_property.keptOwnNames();
    if (kept.isEmpty())
        return;
    const std::optional<QList<NamedDesktop>> desktops = m_property.read();
    if (desktops) {
        QHash<QString, QString> ours;
        for (const Desktop &desktop : m_catalog.allDesktops())
            ours.insert(desktop.space.uuid, desktop.displayName());
        readPlaces(*desktops, [&](const NamedDesktop &desktop) { return ours.value(desktop.uuid) == desktop.name; });
        QSet<QString> unlisted;
        QList<std::optional<QString>> names;
        for (qsizetype i = 0; i < desktops->size(); ++i) {
            const NamedDesktop &desktop = (*desktops)[i];
            const auto own = kept.constFind(desktop.uuid);
            const bool nameless = own != kept.cend() && own->value_or(QString()).isEmpty();
            if (nameless && !*own)
                unlisted.insert(desktop.uuid);
            // That run gave a desktop without a name of the window manager's the name it writes there.
            const bool isOurs = (ours.contains(desktop.uuid) && ours.value(desktop.uuid) == desktop.name
                                 && !desktop.name.isEmpty())
                                || (nameless && desktop.name == nameWithoutOwnAt(int(i)));
            if (!isOurs)
                names.append(desktop.name.isEmpty() ? std::nullopt : std::optional(desktop.name));
            else if (own != kept.cend() && !own->value_or(QString()).isEmpty())
                names.append(**own);
            else
                names.append(std::nullopt);
        }
        writeNames(namesToPutBack(names, *desktops, unlisted), desktops);
    }
    m_property.keepOwnNames({});
}

void WindowManagerNames::keepOwnNames()
{
    // A desktop without a name of its own is kept too, with an empty one (none where
    // the names held no entry for it): when the window manager keeps no names at all,
    // a later run still finds what to put back, and a list as long as it was.
    QHash<QString, std::optional<QString>> named;
    for (auto it = m_ownNames.cbegin(); it != m_ownNames.cend(); ++it) {
        const QString name = ownNameAt(it.key(), m_places.value(it.key(), -1)).value_or(QString());
        named.insert(it.key(), name.isEmpty() && m_unlisted.contains(it.key()) ? std::nullopt : std::optional(name));
    }
    if (assignChanged(m_keptOwnNames, named))
        m_property.keepOwnNames(named);
}

void WindowManagerNames::restore()
{
    const bool wasEnabled = m_enabled;
    m_enabled = false;
    if (!wasEnabled)
        return;
    const std::optional<QList<NamedDesktop>> desktops = m_property.read();
    if (desktops) {
        QList<std::optional<QString>> names;
        for (qsizetype i = 0; i < desktops->size(); ++i) {
            const NamedDesktop &desktop = (*desktops)[i];
            const auto written = m_written.constFind(desktop.uuid);
            const bool isOurs = (written != m_written.constEnd() && *written == desktop.name)
                                || isVorluneName(desktop.name, m_lastWanted);
            // A name someone else wrote since stays; Vorlune's own go.
            if (isOurs)
                names.append(ownNameAt(desktop.uuid, int(i)));
            else
                names.append(desktop.name.isEmpty() ? std::nullopt : std::optional(desktop.name));
        }
        writeNames(namesToPutBack(names, *desktops, m_unlisted), desktops);
    }
    m_property.keepOwnNames({});
    m_keptOwnNames.clear();
    m_written.clear();
    m_lastWanted.clear();
    m_ourNames.clear();
    m_rewrites = 0;
    m_yielding = false;
}

} // namespace vorlune

#include "moc_WindowManagerNames.cpp"
