#include "core/catalog/WindowManagerNames.h"

#include "core/catalog/DesktopCatalog.h"
#include "core/spaces/DesktopNamesProperty.h"

#include <QTimer>

namespace vorlune {

WindowManagerNames::WindowManagerNames(DesktopCatalog &catalog, DesktopNamesProperty &property, QObject *parent)
    : QObject(parent), m_catalog(catalog), m_property(property)
{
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
            m_ownNames.insert(it.key(), it.value());
    }
    m_catalogChanges = connect(&m_catalog, &DesktopCatalog::displaysChanged, this, &WindowManagerNames::scheduleSync);
    sync();
}

void WindowManagerNames::setNamedOnly(bool on)
{
    if (on == m_namedOnly)
        return;
    m_namedOnly = on;
    if (m_enabled)
        scheduleSync();
}

void WindowManagerNames::propertyChanged()
{
    if (m_enabled)
        scheduleSync();
}

QHash<QString, QString> WindowManagerNames::wantedNames() const
{
    QHash<QString, QString> names;
    for (const Desktop &desktop : m_catalog.allDesktops()) {
        if (desktop.space.uuid.isEmpty())
            continue;
        if (desktop.hasName() || !m_namedOnly)
            names.insert(desktop.space.uuid, desktop.displayName());
    }
    return names;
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
        if (m_enabled)
            sync();
    });
}

void WindowManagerNames::sync()
{
    const std::optional<QList<NamedDesktop>> desktops = m_property.read();
    if (!desktops)
        return;
    const QHash<QString, QString> wanted = wantedNames();
    if (wanted != m_lastWanted) {
        // Vorlune's own names changed: they are written again even after yielding.
        m_lastWanted = wanted;
        m_rewrites = 0;
        m_yielding = false;
    }

    bool overwritten = false;
    QStringList names;
    for (const NamedDesktop &desktop : *desktops) {
        const std::optional<QString> ours =
            wanted.contains(desktop.uuid) ? std::optional(wanted.value(desktop.uuid)) : std::nullopt;
        const auto written = m_written.constFind(desktop.uuid);
        const bool isOurs = written != m_written.constEnd() && *written == desktop.name;
        if (!m_ownNames.contains(desktop.uuid)) {
            m_ownNames.insert(desktop.uuid, isOurs ? QString() : desktop.name);
        } else if (!isOurs && desktop.name != ours.value_or(m_ownNames.value(desktop.uuid))) {
            // Someone else wrote this name: it is the one to put back.
            m_ownNames.insert(desktop.uuid, desktop.name);
            if (ours)
                overwritten = true;
        }
        names.append(ours.value_or(m_ownNames.value(desktop.uuid)));
    }

    QStringList present;
    for (const NamedDesktop &desktop : *desktops)
        present.append(desktop.name);
    if (names == present) {
        keepOwnNames();
        m_written.clear();
        for (qsizetype i = 0; i < desktops->size(); ++i)
            m_written.insert((*desktops)[i].uuid, names[i]);
        return;
    }
    if (overwritten && ++m_rewrites > maximumRewrites) {
        if (!m_yielding && log)
            log(QStringLiteral("Vorlune names: another program keeps rewriting the desktop names; its names stay "
                               "until a desktop is named again in Vorlune"));
        m_yielding = true;
    }
    if (m_yielding)
        return;
    keepOwnNames();
    m_written.clear();
    for (qsizetype i = 0; i < desktops->size(); ++i)
        m_written.insert((*desktops)[i].uuid, names[i]);
    m_property.write(names);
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
        QStringList names;
        bool changed = false;
        for (const NamedDesktop &desktop : *desktops) {
            const bool isOurs = kept.contains(desktop.uuid) && ours.value(desktop.uuid) == desktop.name;
            names.append(isOurs ? kept.value(desktop.uuid) : desktop.name);
            changed = changed || isOurs;
        }
        if (changed)
            m_property.write(names);
    }
    m_property.keepOwnNames({});
}

void WindowManagerNames::keepOwnNames()
{
    if (m_ownNames == m_keptOwnNames)
        return;
    m_keptOwnNames = m_ownNames;
    m_property.keepOwnNames(m_ownNames);
}

void WindowManagerNames::restore()
{
    const bool wasEnabled = m_enabled;
    m_enabled = false;
    disconnect(m_catalogChanges);
    if (!wasEnabled)
        return;
    const std::optional<QList<NamedDesktop>> desktops = m_property.read();
    if (desktops) {
        QStringList names;
        bool changed = false;
        for (const NamedDesktop &desktop : *desktops) {
            const auto written = m_written.constFind(desktop.uuid);
            const bool isOurs = written != m_written.constEnd() && *written == desktop.name;
            // A name someone else wrote since stays; Vorlune's own go.
            names.append(isOurs ? m_ownNames.value(desktop.uuid) : desktop.name);
            changed = changed || names.last() != desktop.name;
        }
        if (changed)
            m_property.write(names);
    }
    m_property.keepOwnNames({});
    m_keptOwnNames.clear();
    m_written.clear();
    m_lastWanted.clear();
    m_rewrites = 0;
    m_yielding = false;
}

} // namespace vorlune
