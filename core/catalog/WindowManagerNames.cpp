#include "core/catalog/WindowManagerNames.h"

#include "core/catalog/DesktopCatalog.h"
#include "core/common/AssignChanged.h"
#include "core/spaces/DesktopNamesProperty.h"

#include <QTimer>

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
    const QHash<QString, QString> kept = m_property.keptOwnNames();
    for (auto it = kept.cbegin(); it != kept.cend(); ++it) {
        if (!m_ownNames.contains(it.key()))
            m_ownNames.insert(it.key(), it.value().isEmpty() ? std::nullopt : std::optional(it.value()));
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

void WindowManagerNames::shareOwnNames()
{
    QHash<QString, QString> named;
    for (auto it = m_ownNames.cbegin(); it != m_ownNames.cend(); ++it) {
        if (!it.key().isEmpty() && it.value() && !it.value()->isEmpty())
            named.insert(it.key(), *it.value());
    }
    m_catalog.setWindowManagerNames(named);
}

void WindowManagerNames::learnOwnNames()
{
    // While off, Vorlune writes nothing: every name shown is the window manager's.
    const std::optional<QList<NamedDesktop>> desktops = m_property.read();
    if (!desktops)
        return;
    for (const NamedDesktop &desktop : *desktops)
        m_ownNames.insert(desktop.uuid, desktop.name.isEmpty() ? std::nullopt : std::optional(desktop.name));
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

QStringList WindowManagerNames::namesToWrite(const QList<std::optional<QString>> &names)
{
    // A desktop the window manager had no name for gets none: the list ends
    // before it, so the window manager's own default shows.
    qsizetype length = names.size();
    while (length > 0 && !names[length - 1])
        --length;
    QStringList result;
    for (qsizetype i = 0; i < length; ++i)
        result.append(names[i].value_or(QString()));
    return result;
}

bool WindowManagerNames::differs(const QStringList &written, const QList<NamedDesktop> &present)
{
    for (qsizetype i = 0; i < present.size(); ++i) {
        if (written.value(i) != present[i].name)
            return true;
    }
    return false;
}

void WindowManagerNames::sync()
{
    const std::optional<QList<NamedDesktop>> desktops = m_property.read();
    if (!desktops)
        return;
    // First what the window manager (or another program) shows now, with the names
    // Vorlune would write so far; then Vorlune's names, which depend on it.
    const QHash<QString, QString> before = wantedNames();
    QSet<QString> overwrittenDesktops;
    for (const NamedDesktop &desktop : *desktops) {
        const std::optional<QString> ours =
            before.contains(desktop.uuid) ? std::optional(before.value(desktop.uuid)) : std::nullopt;
        const auto written = m_written.constFind(desktop.uuid);
        const bool isOurs = written != m_written.constEnd() && *written == desktop.name;
        // One of Vorlune's names found on a desktop (left there when the window
        // manager moved desktops, or by an earlier run) is never the window manager's.
        const bool vorlunes = isOurs || isVorluneName(desktop.name, before);
        const auto own = m_ownNames.constFind(desktop.uuid);
        if (own == m_ownNames.constEnd()) {
            m_ownNames.insert(desktop.uuid, vorlunes || desktop.name.isEmpty() ? std::nullopt
                                                                               : std::optional(desktop.name));
        } else if (!vorlunes && desktop.name != ours.value_or(own->value_or(QString()))) {
            // Someone else wrote this name: it is the one to put back.
            m_ownNames.insert(desktop.uuid, desktop.name.isEmpty() ? std::nullopt : std::optional(desktop.name));
            if (ours)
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
    for (const NamedDesktop &desktop : *desktops) {
        const bool ours = wanted.contains(desktop.uuid);
        overwritten = overwritten || (ours && overwrittenDesktops.contains(desktop.uuid));
        names.append(ours ? std::optional(wanted.value(desktop.uuid)) : m_ownNames.value(desktop.uuid));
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
    if (needed)
        m_property.write(written);
}

void WindowManagerNames::putBackLeftNames()
{
    if (m_enabled)
        return;
    const QHash<QString, QString> kept = m_property.keptOwnNames();
    if (kept.isEmpty())
        return;
    const std::optional<QList<NamedDesktop>> desktops = m_property.read();
    if (desktops) {
        QHash<QString, QString> ours;
        for (const Desktop &desktop : m_catalog.allDesktops())
            ours.insert(desktop.space.uuid, desktop.displayName());
        QList<std::optional<QString>> names;
        for (const NamedDesktop &desktop : *desktops) {
            const bool isOurs = ours.contains(desktop.uuid) && ours.value(desktop.uuid) == desktop.name
                                && !desktop.name.isEmpty();
            if (!isOurs)
                names.append(desktop.name.isEmpty() ? std::nullopt : std::optional(desktop.name));
            else if (const QString own = kept.value(desktop.uuid); !own.isEmpty())
                names.append(own);
            else
                names.append(std::nullopt);
        }
        const QStringList written = namesToWrite(names);
        if (differs(written, *desktops))
            m_property.write(written);
    }
    m_property.keepOwnNames({});
}

void WindowManagerNames::keepOwnNames()
{
    // A desktop without a name of its own is kept too, with an empty one: when the
    // window manager keeps no names at all, a later run still finds what to put back.
    QHash<QString, QString> named;
    for (auto it = m_ownNames.cbegin(); it != m_ownNames.cend(); ++it)
        named.insert(it.key(), it.value().value_or(QString()));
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
        for (const NamedDesktop &desktop : *desktops) {
            const auto written = m_written.constFind(desktop.uuid);
            const bool isOurs = (written != m_written.constEnd() && *written == desktop.name)
                                || isVorluneName(desktop.name, m_lastWanted);
            // A name someone else wrote since stays; Vorlune's own go.
            if (isOurs)
                names.append(m_ownNames.value(desktop.uuid));
            else
                names.append(desktop.name.isEmpty() ? std::nullopt : std::optional(desktop.name));
        }
        const QStringList written = namesToWrite(names);
        if (differs(written, *desktops))
            m_property.write(written);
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
