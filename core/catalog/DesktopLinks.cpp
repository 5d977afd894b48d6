/*
 * Makes, ends and looks up links between desktops on different displays. A link is a stored group
 * that maps display UUIDs to space keys, and its members share one record kept under the link key.
 * What is present is read from the catalog and what is saved from the store, while changes go only
 * to the store, under its lock, before the owner's callback is told. Linking by name sends each
 * pair through the same checks as a single link. Taking a member out clears a group that would be
 * left with fewer than two.
 */
#include "core/catalog/DesktopLinks.h"

#include "core/catalog/DesktopCatalog.h"
#include "core/catalog/DisplayLink.h"
#include "core/catalog/IsoDate.h"
#include "core/catalog/NameRules.h"
#include "core/catalog/NameStore.h"
#include "core/common/Clock.h"

#include <QSet>
#include <QtDebug>

namespace vorlune {

// Reads nothing through the catalog yet: the catalog holds its links object as a member, so it may
// still be under construction here.
DesktopLinks::DesktopLinks(const DesktopCatalog &catalog, NameStore &store, const Clock &clock)
    : m_catalog(catalog), m_store(store), m_clock(clock)
{
}

// Nothing in this class rebuilds the catalog's sections, so until the callback has them rebuilt,
// queries on the catalog can still show the state before the edit.
void DesktopLinks::changed()
{
    if (onChanged)
        onChanged();
}

std::optional<Desktop> DesktopLinks::linkPartnerOf(const Desktop &desktop, const QString &displayUuid) const
{
    if (!DisplayLink::isLinkKey(desktop.key))
        return std::nullopt;
    // The desktop itself is not left out of the candidates, so asking for its own display can
    // return it.
    for (const Desktop &candidate : m_catalog.desktopsWithKey(desktop.key)) {
        if (DisplayLink::isSameDisplay(candidate.display.uuid, displayUuid))
            return candidate;
    }
    return std::nullopt;
}

// The first desktop's record becomes the shared one; the partner's own record is neither merged
// nor removed. All refusals come before the first write, so a refused link leaves existing groups
// as they were.
std::expected<QString, LinkError> DesktopLinks::link(const Desktop &first, const QString &partnerSpaceKey,
                                                       const QString &partnerDisplayUuid)
{
    std::optional<Desktop> partner;
    for (const Desktop &candidate : m_catalog.desktopsOnDisplay(partnerDisplayUuid)) {
        if (candidate.spaceKey == partnerSpaceKey) {
            partner = candidate;
            break;
        }
    }
    // The test for an empty partner must come first, since the second half dereferences it.
    if (!partner || DisplayLink::isSameDisplay(partner->display.uuid, first.display.uuid)) {
        qInfo().noquote() << QStringLiteral("Vorlune link: refused, %1 is not on %2 or is on the same display as %3")
                                 .arg(partnerSpaceKey.left(8), partnerDisplayUuid.left(8), first.spaceKey.left(8));
        return std::unexpected(LinkError::notOnOtherDisplay());
    }

    // The shared record must not give either display two desktops of one name.
    // Other desktops are judged as they will be once the two have left their groups.
    const NameStoreFile stored = m_store.file();
    const auto shared = stored.desktops.constFind(first.spaceKey);
    // Without a stored record for the first desktop no shared record is made below, so there is no
    // name to check.
    if (shared != stored.desktops.cend()) {
        const DesktopRecord sharedRecord = shared->withinRules();
        QSet<QString> forms{NameRules::comparisonForm(sharedRecord.name)};
        for (const QString &alias : sharedRecord.aliases)
            forms.insert(NameRules::comparisonForm(alias));
        const LinkGroups groups = stored.links.value_or(LinkGroups{});
        // Predicts the record another desktop will go by after both detachments. In a group of
        // first and other, one member remains, so the group dissolves and other falls back to its
        // own record, or to none. In a group of first, other and a third, two remain and the
        // current record still holds.
        const auto recordAfterLinking = [&](const Desktop &other) -> std::optional<DesktopRecord> {
            const auto id = DisplayLink::idFromKey(other.key);
            if (!id || !groups.contains(*id))
                return other.record;
            int remaining = 0;
            for (const QString &member : groups.value(*id))
                remaining += (member != first.spaceKey && member != partner->spaceKey) ? 1 : 0;
            if (remaining >= 2)
                return other.record;
            const auto own = stored.desktops.constFind(other.spaceKey);
            return own == stored.desktops.cend() ? std::nullopt : std::optional<DesktopRecord>(own->withinRules());
        };
        // Both displays are checked because the shared record will name a desktop on each.
        for (const QString &display : {first.display.uuid, partner->display.uuid}) {
            for (const Desktop &other : m_catalog.desktopsOnDisplay(display)) {
                if (other.spaceKey == first.spaceKey || other.spaceKey == partner->spaceKey)
                    continue;
                const auto record = recordAfterLinking(other);
                if (!record)
                    continue;
                // Names and aliases count alike: a shared record "Mail" with alias "Post" clashes
                // with a desktop "Office" that also has the alias "Post".
                bool clash = forms.contains(NameRules::comparisonForm(record->name));
                for (const QString &alias : record->aliases)
                    clash = clash || forms.contains(NameRules::comparisonForm(alias));
                if (clash) {
                    qInfo().noquote() << QStringLiteral("Vorlune link: refused, %1 would share the name of %2")
                                             .arg(first.spaceKey.left(8), other.spaceKey.left(8));
                    return std::unexpected(LinkError::duplicateName(NameError::duplicateOnDisplay(record->name)));
                }
            }
        }
    }

    // Must run before the new group is stored: detaching searches every group for the space key
    // and would take the desktops out of the new one as well.
    detachFromLinks(first.spaceKey);
    detachFromLinks(partner->spaceKey);
    const QString id = DisplayLink::newId();
    const QString linkKey = DisplayLink::keyForId(id);
    const QDateTime createdAt = isodate::wholeSeconds(m_clock.wallNow());
    m_store.withLock([&](NameStore::Locked &locked) {
        locked.setLink(id, {{first.display.uuid, first.spaceKey}, {partner->display.uuid, partner->spaceKey}});
        const auto own = locked.file().desktops.constFind(first.spaceKey);
        // A copy is stored, so the first desktop's own record stays under its space key for when
        // the link ends.
        if (!locked.file().desktops.contains(linkKey) && own != locked.file().desktops.cend()) {
            locked.file().desktops.insert(linkKey, DesktopRecord{own->name, own->aliases, own->icon, own->color,
                                                                  own->isDimmed, createdAt, std::nullopt});
            locked.scheduleSave();
        }
    });
    // Runs before the general change callback, so whatever is moved to the link key is in place
    // when that one fires.
    if (onLinked)
        onLinked(linkKey, first.spaceKey);
    changed();
    return linkKey;
}

// Does not call changed(); the caller does so once its whole edit is stored.
void DesktopLinks::detachFromLinks(const QString &spaceKey)
{
    // The loop walks a local copy, so the writes to the store inside it cannot disturb the
    // iteration.
    const LinkGroups groups = m_store.links();
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        bool member = false;
        QMap<QString, QString> remaining;
        for (auto m = it.value().cbegin(); m != it.value().cend(); ++m) {
            if (m.value() == spaceKey)
                member = true;
            else
                remaining.insert(m.key(), m.value());
        }
        if (!member)
            continue;
        // With members A and B, removing A leaves one and the group is emptied; with A, B and C,
        // the group lives on as B and C.
        if (remaining.size() < 2)
            remaining.clear();
        m_store.withLock([&](NameStore::Locked &locked) { locked.setLink(it.key(), remaining); });
    }
}

// Removes one display from the group, or the whole group when only one member would be left. The
// callback fires even when the id is unknown or the display is not a member.
void DesktopLinks::unlinkLinkId(const QString &linkId, const QString &displayUuid)
{
    const QMap<QString, QString> members = m_store.links().value(linkId);
    QMap<QString, QString> kept;
    for (auto it = members.cbegin(); it != members.cend(); ++it) {
        if (!DisplayLink::isSameDisplay(it.key(), displayUuid))
            kept.insert(it.key(), it.value());
    }
    if (kept.size() < 2)
        kept.clear();
    m_store.withLock([&](NameStore::Locked &locked) { locked.setLink(linkId, kept); });
    changed();
}

// The record is looked up by space key, so names are compared on what the desktop itself has
// stored, not on a label made for display.
bool DesktopLinks::isSameNameCandidate(const Desktop &desktop, const QMap<QString, DesktopRecord> &records) const
{
    return desktop.space.kind == SpaceKind::user && !DisplayLink::isLinkKey(desktop.key)
        && records.contains(desktop.spaceKey);
}

std::optional<Desktop> DesktopLinks::unlinkedDesktopNamed(const QString &name, const QString &displayUuid) const
{
    const QString wanted = NameRules::comparisonForm(name);
    const QMap<QString, DesktopRecord> records = m_store.desktops();
    for (const Desktop &desktop : m_catalog.desktopsOnDisplay(displayUuid)) {
        if (isSameNameCandidate(desktop, records) && NameRules::comparisonForm(records.value(desktop.spaceKey).name) == wanted)
            return desktop;
    }
    return std::nullopt;
}

int DesktopLinks::sameNameLinkCount() const
{
    if (!m_catalog.canLinkDisplays() || m_catalog.displays().isEmpty())
        return 0;
    const QMap<QString, DesktopRecord> records = m_store.desktops();
    int count = 0;
    // Counts desktops of the first section that have a match in some later section, so a name
    // found on three displays counts once. With a single section the result is 0.
    for (const Desktop &desktop : m_catalog.displays().front().desktops) {
        if (!isSameNameCandidate(desktop, records))
            continue;
        const QString name = NameRules::comparisonForm(records.value(desktop.spaceKey).name);
        bool found = false;
        for (qsizetype s = 1; s < m_catalog.displays().size() && !found; ++s) {
            for (const Desktop &other : m_catalog.displays()[s].desktops) {
                if (isSameNameCandidate(other, records) && NameRules::comparisonForm(records.value(other.spaceKey).name) == name) {
                    found = true;
                    break;
                }
            }
        }
        count += found ? 1 : 0;
    }
    return count;
}

int DesktopLinks::linkSameNamedDesktops()
{
    if (!m_catalog.canLinkDisplays() || m_catalog.displays().size() < 2)
        return 0;
    // A copy, because each successful link() fires the change callback, which may replace the
    // catalog's sections during the loop.
    const QList<Desktop> firstDesktops = m_catalog.displays().front().desktops;
    int made = 0;
    for (const Desktop &desktop : firstDesktops) {
        // Records and sections are read anew for each desktop, so that links made in earlier
        // passes are taken into account.
        const QMap<QString, DesktopRecord> records = m_store.desktops();
        if (!isSameNameCandidate(desktop, records))
            continue;
        const QString name = NameRules::comparisonForm(records.value(desktop.spaceKey).name);
        const QList<DisplayDesktops> sections = m_catalog.displays();
        std::optional<std::pair<Desktop, QString>> partner;
        // Stops at the first later section with a match: a name present on three displays links
        // the first with the second and leaves the third alone.
        for (qsizetype s = 1; s < sections.size() && !partner; ++s) {
            for (const Desktop &other : sections[s].desktops) {
                if (isSameNameCandidate(other, records) && NameRules::comparisonForm(records.value(other.spaceKey).name) == name) {
                    partner = std::make_pair(other, sections[s].display.uuid);
                    break;
                }
            }
        }
        // A refused pair, for instance over a duplicate name, is not counted and does not stop the
        // remaining ones.
        if (partner && link(desktop, partner->first.spaceKey, partner->second))
            ++made;
    }
    return made;
}

} // namespace vorlune
