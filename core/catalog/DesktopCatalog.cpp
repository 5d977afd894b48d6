/*
 * Joins the window manager's snapshot with the stored records, link groups and order into the list
 * of displays and desktops that the queries read. A refresh takes a new snapshot; if just the
 * current desktops differ, followCurrentDesktops updates them in place, otherwise rebuildFrom
 * builds the list anew. Edits do not touch that list: they check the name rules, change the store
 * under its lock and then rebuild from the snapshot already held. A desktop has two keys here:
 * `spaceKey` is its own, while `key` becomes the link key when a group applies, and records are
 * looked up by `key`.
 */
#include "core/catalog/DesktopCatalog.h"

#include "core/catalog/DesktopOrder.h"
#include "core/catalog/DisplayLink.h"
#include "core/catalog/IsoDate.h"
#include "core/catalog/NameRules.h"
#include "core/catalog/NameStore.h"
#include "core/common/AssignChanged.h"
#include "core/spaces/SpaceProvider.h"
#include "core/spaces/SystemEvents.h"

#include <QSet>
#include <QtDebug>
#include <algorithm>

namespace vorlune {

namespace {

// Used when the provider knows no name for the display. rebuildFrom and followCurrentDesktops must
// use the same fallback, or a display without a name would look renamed at each refresh.
QString defaultDisplayName(const QString &uuid)
{
    return uuid == DisplayId::mainUuid ? QStringLiteral("All Displays") : QStringLiteral("Display");
}

} // namespace

// Creates belongings of its own, to which no holders have been added: moves and forgets then reach
// just the name store.
DesktopCatalog::DesktopCatalog(SpaceProvider &provider, NameStore &store, DisplayLinkMode linkMode,
                               std::shared_ptr<Clock> clock, QObject *parent)
    : DesktopCatalog(provider, store, std::make_unique<DesktopBelongings>(store), nullptr, linkMode, std::move(clock),
                     parent)
{
}

// The belongings stay the caller's and must outlive the catalog, which keeps a plain pointer to
// them.
DesktopCatalog::DesktopCatalog(SpaceProvider &provider, NameStore &store, DesktopBelongings &belongings,
                               DisplayLinkMode linkMode, std::shared_ptr<Clock> clock, QObject *parent)
    : DesktopCatalog(provider, store, nullptr, &belongings, linkMode, std::move(clock), parent)
{
}

// The two public constructors pass either `own` or `belongings`, and m_belongings points at the
// one that was given. Members are initialised in the order of their declaration, so the header
// must keep m_ownBelongings before m_belongings, and m_clock before m_links, which takes a
// reference to the clock.
DesktopCatalog::DesktopCatalog(SpaceProvider &provider, NameStore &store, std::unique_ptr<DesktopBelongings> own,
                               DesktopBelongings *belongings, DisplayLinkMode linkMode, std::shared_ptr<Clock> clock,
                               QObject *parent)
    : QObject(parent)
    , m_provider(provider)
    , m_store(store)
    , m_ownBelongings(std::move(own))
    , m_belongings(belongings ? belongings : m_ownBelongings.get())
    , m_linkMode(linkMode)
    , m_clock(clock ? std::move(clock) : Clock::system())
    , m_links(*this, store, *m_clock)
{
    // Set before the first refresh, so a change of the links leads to a rebuild from the start.
    m_links.onChanged = [this] { rebuildIfPossible(); };
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
    connect(&m_refreshTimer, &QTimer::timeout, this, &DesktopCatalog::refresh);
    // Fills the catalog before the constructor returns. If this snapshot fails, the display list
    // is empty until a later refresh succeeds.
    refresh();
}

DesktopCatalog::~DesktopCatalog()
{
    stopObserving();
}

// A display must keep one regular desktop. With two regular desktops and a full-screen one, either
// regular desktop is deletable and the full-screen one is not; with one regular desktop and three
// full-screen ones, none is.
bool DesktopCatalog::isDeletable(const Desktop &desktop) const
{
    const auto ordinary = [](const Desktop &d) { return d.space.kind == SpaceKind::user; };
    if (!ordinary(desktop))
        return false;
    // Counted in the present list, not in the passed copy: a desktop whose display has gone finds
    // no desktops and is not deletable.
    const QList<Desktop> onDisplay = desktopsOnDisplay(desktop.display.uuid);
    return std::count_if(onDisplay.begin(), onDisplay.end(), ordinary) >= 2;
}

// The list of the last rebuild answers first, so the name agrees with the section shown; the
// provider is asked for displays outside the list.
std::optional<QString> DesktopCatalog::displayNameForUuid(const QString &uuid) const
{
    for (const DisplayDesktops &section : m_displays) {
        if (section.display.matches(uuid))
            return section.name;
    }
    return m_provider.displayNameForDisplayUuid(uuid);
}

// Keeps fractions of a second, for pruning links, where elapsed time counts. Dates that go into
// records use now() instead.
QDateTime DesktopCatalog::preciseNow() const
{
    return m_clock->wallNow();
}

QDateTime DesktopCatalog::now() const
{
    return isodate::wholeSeconds(preciseNow());
}

void DesktopCatalog::setLinkMode(DisplayLinkMode mode)
{
    // The snapshot at hand is enough: the mode decides how stored links are applied, not what the
    // window manager reports.
    if (assignChanged(m_linkMode, mode))
        rebuildIfPossible();
}

// ---- refresh and rebuild ----

void DesktopCatalog::refresh()
{
    auto snapshot = m_provider.snapshot();
    if (!snapshot) {
        // On failure the previous snapshot and displays stay in place, and onRefresh is not
        // called.
        m_lastError = snapshot.error();
        emit lastErrorChanged();
    } else {
        m_snapshot = *snapshot;
        // Emitted before the displays are brought up to date: a listener that reads them here
        // still sees the previous list.
        emit snapshotChanged();
        m_lastError.reset();
        emit lastErrorChanged();
        if (!followCurrentDesktops(*snapshot))
            rebuildFrom(*snapshot);
        // Called last, when displays, links and orphans already match the new snapshot.
        if (onRefresh)
            onRefresh(*snapshot);
    }
    // Failed attempts count too, so a listener can tell that a refresh has finished whatever its
    // result.
    ++m_refreshCount;
    emit refreshCountChanged();
}

void DesktopCatalog::rebuildIfPossible()
{
    // Before the first successful snapshot there is nothing to build from. An edit made then is
    // kept in the store and shows up with the first rebuild.
    if (m_snapshot)
        rebuildFrom(*m_snapshot);
}

// The short way for a mere switch of desktops. It returns false, with nothing changed, as soon as
// a display, a space, a display name or the store's content differs from the last rebuild, and
// refresh then does the full rebuild.
bool DesktopCatalog::followCurrentDesktops(const SpaceSnapshot &snapshot)
{
    // m_built is empty before the first rebuild. The equal sizes also allow the loops below to use
    // one index for the old snapshot, the new one and m_displays.
    if (!m_built || m_built->snapshot.displays.size() != snapshot.displays.size()
        || m_displays.size() != snapshot.displays.size())
        return false;
    for (qsizetype i = 0; i < snapshot.displays.size(); ++i) {
        const DisplaySpaces &was = m_built->snapshot.displays[i];
        const DisplaySpaces &now = snapshot.displays[i];
        // The current desktop is left out of this comparison on purpose: it is the one difference
        // this method can handle.
        if (was.display != now.display || was.spaces != now.spaces)
            return false;
        const QString name = m_provider.displayNameForDisplayUuid(now.display.uuid)
                                 .value_or(defaultDisplayName(now.display.uuid));
        // Names come from the provider, not from the snapshot, so a renamed display has to be
        // noticed separately.
        if (name != m_built->displayNames.value(i))
            return false;
    }
    // The store's content is shared until someone changes it: equal at once when untouched.
    if (m_store.file() != m_built->stored)
        return false;

    // rebuildFrom adds one section per display in snapshot order, so index i means the same
    // display in both lists. The desktops inside a section may be in the user's order, which is
    // why they are matched by space id.
    for (qsizetype i = 0; i < snapshot.displays.size(); ++i) {
        const SpaceId current = snapshot.displays[i].currentId;
        for (Desktop &desktop : m_displays[i].desktops)
            desktop.isCurrent = desktop.space.id == current;
    }
    // The next refresh compares with this snapshot.
    m_built->snapshot = snapshot;
    emit displaysChanged();
    emit activeLinkCountChanged();
    emit orphansChanged();
    // A link member missing for long enough goes as it would at a rebuild.
    m_store.pruneLinks(m_built->ownKeys, m_built->liveDisplays, preciseNow());
    return true;
}

void DesktopCatalog::rebuildFrom(const SpaceSnapshot &snapshot)
{
    ++m_rebuildCount;
    // Must come before the store is read: a record moved to a desktop's new key is then found
    // under that key in this same rebuild.
    reattachByPositionIn(snapshot);

    const NameStoreFile stored = m_store.file();
    // Outside the linked mode, or when the displays share one set of desktops, the groups are
    // ignored but stay stored, so they apply again once the conditions return.
    const LinkGroups groups = (m_linkMode == DisplayLinkMode::linked && !snapshot.isSharedMainDisplay())
        ? stored.links.value_or(LinkGroups{})
        : LinkGroups{};

    // Desktop keys of the snapshot, computed once; the display of each key, lower-cased.
    const QList<SpaceOnDisplay> spaces = snapshot.allSpaces();
    // One entry per space, empty where the snapshot has no key for it. The main loop walks this
    // list with spaceIndex, so allSpaces() must go through the displays and their spaces in the
    // same order as that loop.
    QList<std::optional<QString>> keys;
    keys.reserve(spaces.size());
    QHash<QString, QString> displayOfKey;
    for (const SpaceOnDisplay &entry : spaces) {
        keys.append(snapshot.desktopKey(entry.space, entry.display));
        // If a key occurs on two displays, the first one counts.
        if (keys.back() && !displayOfKey.contains(*keys.back()))
            displayOfKey.insert(*keys.back(), entry.display.uuid.toLower());
    }

    // A group applies only when none of its members stands on another display than recorded.
    QHash<QString, QString> linkKeyOfSpaceKey;
    // Say a group links K1 on display A with K2 on display B. If K1 now stands on B, the whole
    // group is skipped and both desktops go by their own keys. A member that is missing from the
    // snapshot does not stop the group.
    for (auto group = groups.cbegin(); group != groups.cend(); ++group) {
        bool applies = true;
        for (auto member = group.value().cbegin(); member != group.value().cend(); ++member) {
            const auto display = displayOfKey.constFind(member.value());
            if (display != displayOfKey.cend() && *display != member.key().toLower()) {
                applies = false;
                break;
            }
        }
        if (!applies)
            continue;
        // Members of one group map to the same link key, so the lookup below gives them one shared
        // record.
        for (const QString &spaceKey : group.value())
            linkKeyOfSpaceKey.insert(spaceKey, DisplayLink::keyForId(group.key()));
    }

    const QDateTime seenAt = now();
    QSet<QString> ownKeysSeen;
    QSet<QString> recordKeysUsed;
    QHash<QString, LastSeen> lastSeenUpdates;
    QList<DisplayDesktops> sections;
    sections.reserve(snapshot.displays.size());
    QStringList displayNames;
    qsizetype spaceIndex = 0;
    for (const DisplaySpaces &display : snapshot.displays) {
        const QString name = m_provider.displayNameForDisplayUuid(display.display.uuid)
                                 .value_or(defaultDisplayName(display.display.uuid));
        displayNames.append(name);
        QList<Desktop> desktops;
        desktops.reserve(display.spaces.size());
        for (const Space &space : display.spaces) {
            const std::optional<QString> &desktopKey = keys[spaceIndex++];
            // A space without a desktop key still needs one in the list, so it gets a substitute
            // made from its id.
            const QString ownKey = desktopKey ? *desktopKey : SpaceSnapshot::unkeyedKey(space.id);
            ownKeysSeen.insert(ownKey);
            const QString key = linkKeyOfSpaceKey.value(ownKey, ownKey);
            std::optional<DesktopRecord> record;
            const auto found = stored.desktops.constFind(key);
            if (found != stored.desktops.cend()) {
                // The list shows the record trimmed to the rules, while the store keeps it as
                // written.
                record = found->withinRules();
                recordKeysUsed.insert(key);
                // A link's record stands for desktops on several displays and has no single
                // position to remember, so last-seen data is kept just for records under a
                // desktop's own key.
                if (key == ownKey)
                    lastSeenUpdates.insert(key, LastSeen{display.display.uuid, name, space.indexOnDisplay, seenAt,
                                                         qint64(display.spaces.size())});
            }
            desktops.append(Desktop(key, ownKey, space, display.display, record, space.id == display.currentId,
                                    std::nullopt));
        }
        const QStringList order = stored.order ? stored.order->value(display.display.uuid) : QStringList{};
        // The stored order holds own keys, as saveOrder writes them, so it is matched by spaceKey;
        // it stays valid when a link is made or undone.
        desktops = DesktopOrder::apply(order, desktops, [](const Desktop &desktop) { return desktop.spaceKey; });
        int number = 0;
        // userNumber follows the user's order, position the window manager's. With A, B, C in the
        // window manager and C, A, B chosen by the user, C has userNumber 1 and position 3.
        // Full-screen desktops get no userNumber and use none up.
        for (Desktop &desktop : desktops) {
            if (desktop.space.kind == SpaceKind::user)
                desktop.userNumber = ++number;
            desktop.position = desktop.space.desktopNumberAmong(display.spaces);
        }
        sections.append(DisplayDesktops{display.display, name, desktops});
    }
    // Done before the new list is published, so that listeners do not first see labels without the
    // window manager's names.
    applyWindowManagerNames(sections);

    m_displays = sections;
    emit displaysChanged();

    int live = 0;
    // A group is live when at least two members are present, that is, both the recorded display
    // and the desktop key are in the snapshot. A pair with one display unplugged is not live,
    // while a group of three with one display unplugged still is.
    for (const auto &members : groups) {
        int present = 0;
        for (auto member = members.cbegin(); member != members.cend(); ++member) {
            const bool displayPresent = std::any_of(sections.cbegin(), sections.cend(), [&](const DisplayDesktops &s) {
                return DisplayLink::isSameDisplay(s.display.uuid, member.key());
            });
            if (displayPresent && ownKeysSeen.contains(member.value()))
                ++present;
        }
        if (present >= 2)
            ++live;
    }
    m_activeLinkCount = live;
    emit activeLinkCountChanged();

    // Named records that wait for a desktop. A record under the own key of a linked desktop is
    // left out although it is not in use, because its desktop is present; ownKeysSeen covers that
    // case.
    QList<Orphan> orphans;
    for (auto it = stored.desktops.cbegin(); it != stored.desktops.cend(); ++it) {
        // A record without a name is no named desktop to offer: it waits for its desktop.
        if (!recordKeysUsed.contains(it.key()) && !ownKeysSeen.contains(it.key()) && !DisplayLink::isLinkKey(it.key())
            && it.value().hasName())
            orphans.append(Orphan{it.key(), it.value().withinRules()});
    }
    // Sorted by name without regard to case; equal names keep the order of the store's map.
    std::stable_sort(orphans.begin(), orphans.end(), [this](const Orphan &a, const Orphan &b) {
        return m_collator.compare(a.record.name, b.record.name) < 0;
    });
    m_orphans = orphans;
    emit orphansChanged();

    // These positions are what reattachByPositionIn goes by when a desktop later turns up under
    // another key.
    m_store.withLock([&](NameStore::Locked &locked) { locked.updateLastSeen(lastSeenUpdates); });

    // Links are judged against the displays connected now, so pruning gets both the keys and the
    // displays of this snapshot.
    QSet<QString> liveDisplays;
    for (const DisplaySpaces &display : snapshot.displays)
        liveDisplays.insert(display.display.uuid);
    m_store.pruneLinks(ownKeysSeen, liveDisplays, preciseNow());
    // What followCurrentDesktops compares the next snapshot with, and the keys and displays it
    // needs to prune links without a rebuild.
    m_built = Built{snapshot, stored, displayNames, ownKeysSeen, liveDisplays};
}

// Carries records over when a desktop stays in place but its key changes. Say a record was last
// seen at index 1 of 4 spaces and its key is gone: if the display still has 4 spaces and the
// regular desktop at index 1 has no record, that desktop takes it. With 5 spaces the index may
// mean another desktop, so the record stays where it is.
void DesktopCatalog::reattachByPositionIn(const SpaceSnapshot &snapshot)
{
    QSet<QString> liveKeys;
    for (const SpaceOnDisplay &entry : snapshot.allSpaces()) {
        if (const auto key = snapshot.desktopKey(entry.space, entry.display))
            liveKeys.insert(*key);
    }
    // A copy: moving a record changes the store's map while this walks it.
    const QMap<QString, DesktopRecord> records = m_store.desktops();
    // Keys that received a record during this walk: of two lost records pointing at the same
    // place, the first in key order gets it.
    QSet<QString> claimed;
    for (auto it = records.cbegin(); it != records.cend(); ++it) {
        const QString &key = it.key();
        const DesktopRecord &record = it.value();
        // Records of present desktops need no move. Full-screen and link keys are not tied to a
        // place among the regular desktops, so position says nothing about them.
        if (liveKeys.contains(key) || key.startsWith(desktopkey::fullscreenPrefix) || DisplayLink::isLinkKey(key))
            continue;
        // A record that was not yet seen on a display, or has no space count, gives nothing to
        // compare.
        if (!record.lastSeen || !record.lastSeen->spaceCount)
            continue;
        const LastSeen &seen = *record.lastSeen;
        const auto display = snapshot.displaySpacesForUuid(seen.displayUuid);
        if (!display || display->spaces.size() != *seen.spaceCount)
            continue;
        // The kind is checked as well as the index, so a full-screen desktop that now stands at
        // that place does not inherit the record.
        const auto target = std::find_if(display->spaces.cbegin(), display->spaces.cend(), [&](const Space &space) {
            return space.kind == SpaceKind::user && space.indexOnDisplay == seen.indexOnDisplay;
        });
        if (target == display->spaces.cend())
            continue;
        const auto newKey = snapshot.desktopKey(*target, display->display);
        // A desktop that already has a record keeps it, even if that record has no name.
        if (!newKey || claimed.contains(*newKey) || m_store.recordForKey(*newKey))
            continue;
        // Moving the record would put the same name twice on one display, which the edits below
        // refuse as well.
        if (isNameCarriedOnDisplay(record, *display, snapshot))
            continue;
        // Goes through the belongings, not straight to the store, so what the holders keep under
        // the old key moves along.
        m_belongings->move(key, *newKey, display->display.uuid);
        claimed.insert(*newKey);
        // The log counts positions from 1, so index 0 is reported as position 1.
        qInfo().noquote() << QStringLiteral("Vorlune: desktop uuid changed under \"%1\"; re-attached by position %2 on %3")
                                 .arg(record.name, QString::number(seen.indexOnDisplay + 1),
                                      seen.displayName.value_or(seen.displayUuid));
    }
}

// ---- labels of unnamed desktops ----

void DesktopCatalog::setWindowManagerNames(const QHash<QString, QString> &namesByUuid)
{
    // The names are keyed by the uuid of the space, not by the desktop key, and are kept for later
    // rebuilds as well.
    if (assignChanged(m_windowManagerNames, namesByUuid))
        relabel();
}

void DesktopCatalog::setLabelsNamedOnly(bool on)
{
    // When on, the window manager's names are left out, and unnamed desktops fall back to the
    // label by position.
    if (assignChanged(m_labelsNamedOnly, on))
        relabel();
}

void DesktopCatalog::relabel()
{
    // Only labels change: the desktops, records and orphans stay as they are.
    if (applyWindowManagerNames(m_displays))
        emit displaysChanged();
}

// Used by rebuildFrom on a list not yet published and by relabel on the current one. The result
// tells relabel whether there is something to announce.
bool DesktopCatalog::applyWindowManagerNames(QList<DisplayDesktops> &sections) const
{
    bool changed = false;
    for (DisplayDesktops &section : sections) {
        for (Desktop &desktop : section.desktops) {
            const auto found = m_windowManagerNames.constFind(desktop.space.uuid);
            // Starts out empty, so a desktop whose name has left the map, or was hidden by the
            // setting, loses its old label.
            std::optional<QString> name;
            // Another program may have written any name there.
            if (!m_labelsNamedOnly && found != m_windowManagerNames.cend() && !found->isEmpty())
                name = NameRules::withinLength(*found);
            if (name != desktop.windowManagerName) {
                desktop.windowManagerName = name;
                changed = true;
            }
        }
    }
    return changed;
}

// ---- observation ----

void DesktopCatalog::startObserving(SystemEvents &events)
{
    // Makes a repeated call replace the earlier connections; otherwise one event would cause
    // several refreshes.
    stopObserving();
    m_observers.append(connect(&events, &SystemEvents::activeDesktopChanged, this, &DesktopCatalog::refresh));
    // The refresh waits for wakeDelay after waking. Passing `this` as context drops the pending
    // call if the catalog is destroyed meanwhile; stopObserving does not cancel it.
    m_observers.append(connect(&events, &SystemEvents::woke, this, [this] {
        QTimer::singleShot(wakeDelay, this, &DesktopCatalog::refresh);
    }));
    m_observers.append(connect(&events, &SystemEvents::screenChanged, this, &DesktopCatalog::refresh));
}

void DesktopCatalog::stopObserving()
{
    // Disconnects just the connections made by startObserving. The periodic timer is separate and
    // keeps running.
    for (const QMetaObject::Connection &connection : std::as_const(m_observers))
        disconnect(connection);
    m_observers.clear();
}

// Several parts can ask for periodic refreshes under their own owner name, and the shortest
// interval wins. With owners at 2 s and 10 s the timer runs every 2 s; when the first one stops,
// it goes on at 10 s. A second call by the same owner replaces its interval.
void DesktopCatalog::startPeriodicRefresh(bool on, std::chrono::milliseconds every, const QString &owner)
{
    if (on)
        m_refreshOwners.insert(owner, every);
    else
        m_refreshOwners.remove(owner);
    restartRefreshTimer();
}

void DesktopCatalog::restartRefreshTimer()
{
    if (m_refreshOwners.isEmpty()) {
        m_refreshTimer.stop();
        return;
    }
    // The early return above guarantees at least one owner, without which there would be no
    // minimum to dereference.
    const auto shortest = *std::min_element(m_refreshOwners.cbegin(), m_refreshOwners.cend());
    // Starting a running timer begins its interval again, so repeated calls with the same interval
    // could keep putting off the refresh.
    if (m_refreshTimer.isActive() && m_refreshTimer.intervalAsDuration() == shortest)
        return;
    m_refreshTimer.start(shortest);
}

// ---- queries ----

QList<Desktop> DesktopCatalog::allDesktops() const
{
    // Linked desktops appear once per display here; uniqueDesktops() gives one per key.
    QList<Desktop> result;
    for (const DisplayDesktops &section : m_displays)
        result.append(section.desktops);
    return result;
}

// A link key is carried by several desktops, and the one on the first display in the list is
// returned. Use desktopsWithKey where each of them matters.
std::optional<Desktop> DesktopCatalog::desktopForKey(const QString &key) const
{
    for (const DisplayDesktops &section : m_displays) {
        for (const Desktop &desktop : section.desktops) {
            if (desktop.key == key)
                return desktop;
        }
    }
    return std::nullopt;
}

QList<Desktop> DesktopCatalog::desktopsWithKey(const QString &key) const
{
    QList<Desktop> result;
    for (const DisplayDesktops &section : m_displays) {
        for (const Desktop &desktop : section.desktops) {
            if (desktop.key == key)
                result.append(desktop);
        }
    }
    return result;
}

// Of linked desktops the first in display order stays, with that display's space and current
// state.
QList<Desktop> DesktopCatalog::uniqueDesktops() const
{
    QList<Desktop> result;
    QSet<QString> seen;
    for (const Desktop &desktop : allDesktops()) {
        if (!seen.contains(desktop.key)) {
            seen.insert(desktop.key);
            result.append(desktop);
        }
    }
    return result;
}

QList<DisplayDesktops> DesktopCatalog::uniqueDisplays() const
{
    // Without live links there are no linked copies to leave out, so the list goes back as it is.
    if (!hasActiveLinks())
        return m_displays;
    QList<DisplayDesktops> result;
    QSet<QString> seen;
    for (const DisplayDesktops &section : m_displays) {
        DisplayDesktops reduced{section.display, section.name, {}};
        for (const Desktop &desktop : section.desktops) {
            if (!seen.contains(desktop.key)) {
                seen.insert(desktop.key);
                reduced.desktops.append(desktop);
            }
        }
        // A display whose desktops were all listed under earlier ones is dropped: if both desktops
        // of the second display are linked to the first, just the first section remains.
        if (!reduced.desktops.isEmpty())
            result.append(reduced);
    }
    return result;
}

QString DesktopCatalog::sectionTitleFor(const DisplayDesktops &section) const
{
    return hasActiveLinks() ? section.name + QStringLiteral(", and the desktops linked to it") : section.name;
}

// Asks the store, not the list: true also while the links are not applied, for instance because
// the mode is off or a display is missing.
bool DesktopCatalog::hasStoredLinks() const
{
    return m_store.withLock([](NameStore::Locked &locked) {
        return locked.file().links && !locked.file().links->isEmpty();
    });
}

bool DesktopCatalog::canLinkDisplays() const
{
    // Displays that share one set of desktops have nothing to link, whatever their number.
    return m_linkMode == DisplayLinkMode::linked && m_displays.size() >= 2
        && !(m_snapshot && m_snapshot->isSharedMainDisplay());
}

// A display with nothing but full-screen desktops is included with the count 0.
QList<std::pair<DisplayDesktops, int>> DesktopCatalog::userDesktopCountsPerDisplay() const
{
    QList<std::pair<DisplayDesktops, int>> result;
    for (const DisplayDesktops &section : m_displays) {
        const auto count = std::count_if(section.desktops.cbegin(), section.desktops.cend(),
                                         [](const Desktop &d) { return d.space.kind == SpaceKind::user; });
        result.append({section, int(count)});
    }
    return result;
}

std::optional<Desktop> DesktopCatalog::currentDesktopOnDisplay(const QString &displayUuid) const
{
    for (const DisplayDesktops &section : m_displays) {
        if (DisplayLink::isSameDisplay(section.display.uuid, displayUuid))
            return section.current();
    }
    return std::nullopt;
}

QList<Desktop> DesktopCatalog::desktopsOnDisplay(const QString &displayUuid) const
{
    // An unknown display gives an empty list, which callers such as isDeletable and
    // alignLinkedOrderFrom treat as having nothing to work on.
    for (const DisplayDesktops &section : m_displays) {
        if (DisplayLink::isSameDisplay(section.display.uuid, displayUuid))
            return section.desktops;
    }
    return {};
}

std::optional<Desktop> DesktopCatalog::currentDesktop() const
{
    if (m_displays.isEmpty())
        return std::nullopt;
    // The display with the focus decides. If the provider names none, or it is not in the list or
    // has no current desktop, the first display answers.
    if (const auto focus = m_provider.focusDisplay()) {
        if (auto current = currentDesktopOnDisplay(focus->uuid))
            return current;
    }
    return m_displays.front().current();
}

// ---- edits ----

std::expected<void, NameError> DesktopCatalog::checkDuplicateOnDisplayName(const QString &name, const QStringList &aliases,
                                                                           const QString &key) const
{
    // Names and aliases share one space per display: the new name may match neither another
    // desktop's name nor its aliases, and the same goes for the new aliases. A key that no shown
    // desktop carries, such as an orphan's, clashes with nothing.
    const QList<Desktop> carriers = desktopsWithKey(key);
    if (carriers.isEmpty())
        return {};
    // A blank name (a record kept for an unnamed desktop's icon or colour) clashes with nothing.
    QSet<QString> forms;
    // A stored record may hold any number of aliases: only those the rules allow count.
    const QStringList texts = NameRules::withinAliasCount(aliases) << name;
    for (const QString &text : texts) {
        // Comparison forms are compared rather than the texts, so the rules decide which spellings
        // count as the same name.
        if (const QString form = NameRules::comparisonForm(text); !form.isEmpty())
            forms.insert(form);
    }
    // A linked desktop stands on several displays, and the name has to be free on each of them.
    for (const Desktop &carrier : carriers) {
        for (const Desktop &other : desktopsOnDisplay(carrier.display.uuid)) {
            // The same key means the desktop itself or its linked partner, which share one record.
            if (other.key == key || !other.record)
                continue;
            if (other.record->hasName() && forms.contains(NameRules::comparisonForm(other.record->name)))
                return std::unexpected(NameError::duplicateOnDisplay(other.record->name));
            for (const QString &alias : other.record->aliases) {
                if (forms.contains(NameRules::comparisonForm(alias)))
                    return std::unexpected(NameError::duplicateOnDisplay(other.record->name));
            }
        }
    }
    return {};
}

std::expected<void, NameError> DesktopCatalog::rename(const QString &key, const QString &name)
{
    const auto validated = NameRules::validateName(name);
    if (!validated)
        return std::unexpected(validated.error());
    const auto existing = m_store.recordForKey(key);
    // The aliases the desktop already has are checked along with the new name.
    const auto unique = checkDuplicateOnDisplayName(*validated, existing ? existing->aliases : QStringList{}, key);
    if (!unique)
        return unique;
    const QDateTime createdAt = now();
    // A name past the rules is offered for editing as it is shown: given back
    // unchanged, it stays stored as it was written.
    const bool shownUnchanged = existing && NameRules::withinLength(existing->name) == *validated;
    if (!shownUnchanged) {
        m_store.withLock([&](NameStore::Locked &locked) {
            if (locked.file().desktops.contains(key)) {
                locked.setName(*validated, key);
            } else {
                // A new record is made without asking whether a desktop carries the key at
                // present, unlike in storeBlankRecord.
                locked.file().desktops.insert(key, DesktopRecord{*validated, {}, std::nullopt, std::nullopt, false,
                                                                  createdAt, std::nullopt});
                locked.scheduleSave();
            }
        });
    }
    // The rebuild comes before onRenamed, so the callback finds the new name in the list.
    rebuildIfPossible();
    if (onRenamed)
        onRenamed(key);
    return {};
}

std::expected<void, NameError> DesktopCatalog::setAliases(const QStringList &aliases, const QString &key)
{
    const auto validated = NameRules::validateAliases(aliases);
    if (!validated)
        return std::unexpected(validated.error());
    const auto record = m_store.recordForKey(key);
    // Clearing the aliases of a desktop without a record must not create one.
    if (!record && validated->isEmpty())
        return {};
    const auto unique = checkDuplicateOnDisplayName(record ? record->name : QString(), *validated, key);
    if (!unique)
        return unique;
    // Aliases past the rules, given back as they are shown, stay stored as they were written.
    if (record && NameRules::withinAliasCount(record->aliases) == *validated) {
        rebuildIfPossible();
        return {};
    }
    // Lets an unnamed desktop have aliases: the blank record is there to hold them. It does
    // nothing when a record exists.
    storeBlankRecord(key);
    m_store.withLock([&](NameStore::Locked &locked) { locked.setAliases(*validated, key); });
    rebuildIfPossible();
    return {};
}

void DesktopCatalog::setIcon(const std::optional<QString> &icon, const QString &key)
{
    // A blank record is made just to hold a chosen icon; taking the icon away from a desktop
    // without a record leaves it without one. setColor and setDimmed work the same way.
    if (icon)
        storeBlankRecord(key);
    m_store.withLock([&](NameStore::Locked &locked) { locked.setIcon(icon, key); });
    rebuildIfPossible();
}

void DesktopCatalog::setColor(const std::optional<QString> &color, const QString &key)
{
    if (color)
        storeBlankRecord(key);
    m_store.withLock([&](NameStore::Locked &locked) { locked.setColor(color, key); });
    rebuildIfPossible();
}

void DesktopCatalog::setDimmed(bool dimmed, const QString &key)
{
    if (dimmed)
        storeBlankRecord(key);
    m_store.withLock([&](NameStore::Locked &locked) {
        locked.updateRecord(key, [&](DesktopRecord &record) { record.isDimmed = dimmed; });
    });
    rebuildIfPossible();
}

// Returns false when there is neither a record nor a present desktop to make one for. The list is
// rebuilt just when a record was added.
bool DesktopCatalog::ensureRecordOfPresent(const QString &key)
{
    if (m_store.recordForKey(key))
        return true;
    if (!storeBlankRecord(key))
        return false;
    rebuildIfPossible();
    return true;
}

// Does not rebuild: the callers go on to change the record and rebuild once at the end, so
// listeners do not see the blank state in between.
bool DesktopCatalog::storeBlankRecord(const QString &key)
{
    if (m_store.recordForKey(key))
        return true;
    // An old key whose desktop has gone gets no record, which would otherwise wait in the store
    // for a desktop that is not there.
    if (desktopsWithKey(key).isEmpty())
        return false;
    const QDateTime createdAt = now();
    m_store.withLock([&](NameStore::Locked &locked) {
        locked.file().desktops.insert(key, DesktopRecord{QString(), {}, std::nullopt, std::nullopt, false, createdAt,
                                                         std::nullopt});
        locked.scheduleSave();
    });
    return true;
}

// Works from the given snapshot and the store, not from m_displays, because it runs before the
// list is rebuilt. The record's name is compared with the names and aliases of the display's
// desktops; its own aliases are not looked at.
bool DesktopCatalog::isNameCarriedOnDisplay(const DesktopRecord &record, const DisplaySpaces &display,
                                            const SpaceSnapshot &snapshot)
{
    const QString form = NameRules::comparisonForm(record.name);
    // A record without a name cannot clash, so it may be moved.
    if (form.isEmpty())
        return false;
    for (const Space &space : display.spaces) {
        const auto key = snapshot.desktopKey(space, display.display);
        const auto other = key ? m_store.recordForKey(*key) : std::nullopt;
        if (!other)
            continue;
        if (other->hasName() && NameRules::comparisonForm(other->name) == form)
            return true;
        for (const QString &alias : NameRules::withinAliasCount(other->aliases)) {
            if (NameRules::comparisonForm(alias) == form)
                return true;
        }
    }
    return false;
}

// Gives up everything kept under the key, including its place in the orders and what the holders
// keep. forgetKey is the narrower one: it drops the link group and the record.
void DesktopCatalog::forgetDesktop(const QString &key)
{
    m_belongings->forget(key);
    rebuildIfPossible();
}

void DesktopCatalog::forgetKey(const QString &key)
{
    if (const auto id = DisplayLink::idFromKey(key))
        m_store.withLock([&](NameStore::Locked &locked) { locked.setLink(*id, {}); });
    m_store.removeRecordForKey(key);
    rebuildIfPossible();
}

std::expected<void, NameError> DesktopCatalog::reattachOrphan(const QString &orphanKey, const QString &key)
{
    const auto record = m_store.recordForKey(orphanKey);
    // An orphan that has gone meanwhile counts as success, with nothing to do.
    if (!record)
        return {};
    // Checked before the move, so a refused orphan stays where it is and the target keeps its
    // record.
    const auto unique = checkDuplicateOnDisplayName(record->name, record->aliases, key);
    if (!unique)
        return unique;
    const auto target = desktopForKey(key);
    // The display tells the belongings in which order the target may already stand. For a link key
    // it is the display of the first desktop that carries it.
    m_belongings->move(orphanKey, key, target ? target->display.uuid : QString());
    rebuildIfPossible();
    return {};
}

bool DesktopCatalog::hasSpaceRecordOf(const Desktop &desktop) const
{
    return ownRecordOf(desktop).has_value();
}

std::optional<DesktopRecord> DesktopCatalog::ownRecordOf(const Desktop &desktop) const
{
    // Looks under spaceKey in the store: for a linked desktop, `record` is the group's, while this
    // is the one kept for the desktop alone.
    return m_store.recordForKey(desktop.spaceKey);
}

QString DesktopCatalog::spaceNameOf(const Desktop &desktop) const
{
    if (const auto own = ownRecordOf(desktop))
        return NameRules::withinLength(own->name);
    return desktop.unnamedLabel();
}

QList<LiveLinkGroup> DesktopCatalog::linkGroups() const
{
    const LinkGroups stored = m_store.links();
    const QList<Desktop> desktops = allDesktops();
    QList<LiveLinkGroup> groups;
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        // Desktops carry the link key just while rebuildFrom applies the group, so a stored group
        // that is not applied finds no desktops here and is left out.
        const QString key = DisplayLink::keyForId(it.key());
        LiveLinkGroup group{it.key(), {}};
        for (const Desktop &desktop : desktops) {
            if (desktop.key == key)
                group.desktops.append(desktop);
        }
        if (!group.desktops.isEmpty())
            groups.append(group);
    }
    // front() is valid because empty groups were left out above.
    std::stable_sort(groups.begin(), groups.end(), [this](const LiveLinkGroup &a, const LiveLinkGroup &b) {
        return m_collator.compare(a.desktops.front().displayName(), b.desktops.front().displayName()) < 0;
    });
    return groups;
}

// ---- order ----

void DesktopCatalog::saveOrder(const QStringList &keys, const QString &displayUuid)
{
    QSet<QString> live;
    for (const DisplayDesktops &section : m_displays)
        live.insert(section.display.uuid);
    const QList<Desktop> desktops = desktopsOnDisplay(displayUuid);
    QStringList mapped;
    for (const QString &key : keys) {
        // Callers may pass link keys or own keys. Both are turned into the own key, since that is
        // what rebuildFrom matches the stored order by. Keys that fit no desktop of the display
        // are dropped.
        const auto found = std::find_if(desktops.cbegin(), desktops.cend(), [&](const Desktop &desktop) {
            return desktop.key == key || desktop.spaceKey == key;
        });
        if (found != desktops.cend())
            mapped.append(found->spaceKey);
    }
    // Nothing matched, for example because the display is not connected: the order is then stored
    // as given.
    if (mapped.isEmpty())
        mapped = keys;
    m_store.setOrder(mapped, displayUuid, live);
    rebuildIfPossible();
}

// Works out an order for the follower that goes by the source's order, and returns nothing when
// there is no change to make. It stores nothing itself; the result holds `key` values, which
// saveOrder accepts.
std::optional<QStringList> DesktopCatalog::alignLinkedOrderFrom(const QString &sourceUuid, const QString &followerUuid) const
{
    if (DisplayLink::isSameDisplay(sourceUuid, followerUuid))
        return std::nullopt;
    const QList<Desktop> source = desktopsOnDisplay(sourceUuid);
    const QList<Desktop> follower = desktopsOnDisplay(followerUuid);
    // A single desktop has no order to change.
    if (source.isEmpty() || follower.size() < 2)
        return std::nullopt;
    const QMap<QString, DesktopRecord> records = m_store.desktops();

    // Two ways to find the counterpart of a follower's desktop: by link key and by the name in its
    // own record. Both map to the place in the source, and the first place wins when a key or name
    // repeats.
    QHash<QString, qsizetype> linkIndex;
    QHash<QString, qsizetype> nameIndex;
    for (qsizetype p = 0; p < source.size(); ++p) {
        const Desktop &desktop = source[p];
        if (desktop.space.kind != SpaceKind::user)
            continue;
        if (DisplayLink::isLinkKey(desktop.key) && !linkIndex.contains(desktop.key))
            linkIndex.insert(desktop.key, p);
        // Read by spaceKey, so a linked desktop is indexed by the name in its own record, not by
        // the link's name.
        const auto own = records.constFind(desktop.spaceKey);
        if (own != records.cend()) {
            const QString name = NameRules::comparisonForm(own->name);
            if (!nameIndex.contains(name))
                nameIndex.insert(name, p);
        }
    }
    // A shared link key goes before an equal name. If the source has linked desktops at places 0
    // and 2, their partners in the follower get 0 and 2; full-screen desktops and those without a
    // counterpart get no place.
    const auto targetIndex = [&](const Desktop &desktop) -> std::optional<qsizetype> {
        if (desktop.space.kind != SpaceKind::user)
            return std::nullopt;
        if (DisplayLink::isLinkKey(desktop.key) && linkIndex.contains(desktop.key))
            return linkIndex.value(desktop.key);
        const auto own = records.constFind(desktop.spaceKey);
        if (own != records.cend()) {
            const auto found = nameIndex.constFind(NameRules::comparisonForm(own->name));
            if (found != nameIndex.cend())
                return *found;
        }
        return std::nullopt;
    };
    const QList<Desktop> aligned = DesktopOrder::aligned(follower, targetIndex);
    QStringList result;
    QStringList current;
    for (const Desktop &desktop : aligned)
        result.append(desktop.key);
    for (const Desktop &desktop : follower)
        current.append(desktop.key);
    // An unchanged order is reported as nothing to do, which spares the caller a needless save and
    // rebuild.
    if (result == current)
        return std::nullopt;
    return result;
}

} // namespace vorlune

#include "moc_DesktopCatalog.cpp"
