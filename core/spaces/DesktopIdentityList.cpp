/*
 * Gives desktops a UUID and a numeric id that stay with them while their positions change, and
 * stores both as JSON. Raw pairs come in through fromRootLists and load; reconciled merges them
 * into one list of the wanted length and draws new ids from takeId. Both sources pass through
 * soundPrefix, so the first damaged entry ends the usable part. The two counters travel with the
 * list through permuted, toJson and fromJson, because losing them could hand out an id a second
 * time.
 */
#include "core/spaces/DesktopIdentityList.h"

#include "core/spaces/JsonNumbers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QUuid>
#include <algorithm>

namespace vorlune {

namespace {

bool isUuidText(const QString &text)
{
    // The length test shuts out the braced form, which QUuid would also parse; the null UUID is
    // refused as well.
    return text.size() == 36 && !QUuid::fromString(text).isNull();
}

// The longest prefix of well-formed entries with distinct UUIDs and ids.
QList<DesktopIdentity> soundPrefix(const QList<DesktopIdentity> &list)
{
    QList<DesktopIdentity> result;
    QSet<QString> uuids;
    QSet<quint64> ids;
    for (const DesktopIdentity &entry : list) {
        // Upper-casing before the lookup makes two spellings of one UUID count as duplicates. With
        // ids 4, 9, 4 the third entry ends the result, even if good entries follow it.
        const QString uuid = entry.uuid.toUpper();
        if (!isUuidText(uuid) || entry.id == 0 || entry.id > DesktopIdentityList::maximumId || uuids.contains(uuid)
            || ids.contains(entry.id))
            break;
        uuids.insert(uuid);
        ids.insert(entry.id);
        result.append({uuid, entry.id});
    }
    return result;
}

// Raises floor to one past the largest id in range: floor 5 with ids 3 and 7 gives 8. Larger ids
// are skipped, since one of them would end the upward count at once.
quint64 aboveAll(const QList<DesktopIdentity> &list, quint64 floor)
{
    for (const DesktopIdentity &entry : list) {
        if (entry.id <= DesktopIdentityList::maximumId)
            floor = std::max(floor, entry.id + 1);
    }
    return floor;
}

} // namespace

QString DesktopIdentityList::makeUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QList<DesktopIdentity> DesktopIdentityList::fromRootLists(const QStringList &uuids, const QList<quint64> &ids)
{
    QList<DesktopIdentity> result;
    // Entries past the end of the shorter list are dropped: three UUIDs and two ids give two
    // pairs. The values are not checked until reconciled.
    for (qsizetype i = 0; i < std::min(uuids.size(), ids.size()); ++i)
        result.append({uuids[i], ids[i]});
    return result;
}

DesktopIdentityList DesktopIdentityList::reconciled(const QList<DesktopIdentity> &onRoot,
                                                    const DesktopIdentityList &mirror, int count,
                                                    const std::function<QString()> &newUuid,
                                                    const QList<int> &removed, const QList<int> &inserted)
{
    QList<DesktopIdentity> root = soundPrefix(onRoot);
    // The hint is used only when it explains the new count exactly; otherwise the list is cut at
    // its end. For A, B, C with removed {1} and count 2 the result is A, C, while without the hint
    // it is A, B. Positions must be in ascending order, as only the first and last are checked
    // against the range.
    if (!removed.isEmpty() && removed.first() >= 0 && removed.last() < root.size()
        && root.size() - removed.size() == count) {
        // Going from the back keeps the positions still to be removed valid.
        for (auto it = removed.crbegin(); it != removed.crend(); ++it)
            root.removeAt(*it);
    }
    const QList<DesktopIdentity> saved = soundPrefix(mirror.desktops);
    // The mirror counts only when the root window gave no sound entry; the two lists are not mixed
    // entry by entry.
    const QList<DesktopIdentity> &base = root.isEmpty() ? saved : root;

    DesktopIdentityList result;
    // Even ids of damaged entries may be in use somewhere: never hand them out.
    result.nextId = std::max<quint64>(1, aboveAll(mirror.desktops, aboveAll(onRoot, mirror.nextId)));
    result.nextDownwardId = mirror.nextDownwardId;
    // The clamp matters because mid takes a negative length as "up to the end", which would keep
    // the whole list for a negative count.
    result.desktops = base.mid(0, std::max(0, count));
    QSet<QString> used;
    // Covers the entries just cut off or removed too, so a new desktop cannot get the id of one
    // that has gone.
    QSet<quint64> usedIds;
    for (const QList<DesktopIdentity> *list :
         std::initializer_list<const QList<DesktopIdentity> *>{&onRoot, &mirror.desktops, &result.desktops}) {
        for (const DesktopIdentity &entry : *list)
            usedIds.insert(entry.id);
    }
    for (const DesktopIdentity &entry : result.desktops)
        used.insert(entry.uuid);
    while (result.desktops.size() < count) {
        QString uuid = newUuid().toUpper();
        // A malformed or repeated UUID is replaced by makeUuid rather than by asking newUuid
        // again, so a supplier that keeps giving the same text cannot stall the loop.
        while (!isUuidText(uuid) || used.contains(uuid))
            uuid = makeUuid();
        used.insert(uuid);
        const quint64 id = result.takeId(usedIds);
        usedIds.insert(id);
        result.desktops.append({uuid, id});
    }
    const qsizetype kept = std::min<qsizetype>(base.size(), std::max(0, count));
    // New identities were appended at the end and are now moved to where the desktops appeared.
    // With A and B kept, N made and inserted {1}, A, B, N becomes A, N, B. Ascending positions are
    // needed so that a later insert does not shift an earlier one.
    if (!inserted.isEmpty() && kept + inserted.size() == count && inserted.first() >= 0 && inserted.last() < count) {
        QList<DesktopIdentity> made = result.desktops.mid(kept);
        QList<DesktopIdentity> ordered = result.desktops.mid(0, kept);
        for (qsizetype i = 0; i < inserted.size(); ++i)
            ordered.insert(inserted[i], made[i]);
        result.desktops = ordered;
    }
    return result;
}

// Advances the counters but does not add the id to inUse; the caller must do that before the next
// call. With nextId 5 and ids 5 and 6 in use it returns 7 and leaves nextId at 8.
quint64 DesktopIdentityList::takeId(const QSet<quint64> &inUse)
{
    if (nextId <= maximumId) {
        while (nextId <= maximumId && inUse.contains(nextId))
            ++nextId;
        if (nextId <= maximumId)
            return nextId++;
    }
    // Counting up has run out: count down from the top.
    if (nextDownwardId == 0 || nextDownwardId > maximumId)
        nextDownwardId = maximumId;
    while (nextDownwardId > 1 && inUse.contains(nextDownwardId))
        --nextDownwardId;
    if (nextDownwardId > 1 || !inUse.contains(nextDownwardId)) {
        const quint64 id = nextDownwardId;
        // Stays at 1 instead of reaching 0, because 0 means the downward count has not begun and
        // would restart it from the top.
        nextDownwardId = std::max<quint64>(1, id - 1);
        return id;
    }
    // Both counts have run out, which only a damaged file can claim: the
    // smallest id not in use is the one least likely to be remembered anywhere.
    quint64 id = 1;
    while (inUse.contains(id))
        ++id;
    return id;
}

std::optional<DesktopIdentityList> DesktopIdentityList::permuted(const QList<int> &order) const
{
    // The counters are copied so that ids of desktops left out of the order are not given out
    // again. For A, B, C the order {2, 0} gives C, A.
    DesktopIdentityList result{{}, nextId, nextDownwardId};
    QSet<int> seen;
    for (const int index : order) {
        if (index < 0 || index >= desktops.size() || seen.contains(index))
            return std::nullopt;
        seen.insert(index);
        result.desktops.append(desktops[index]);
    }
    return result;
}

QJsonObject DesktopIdentityList::toJson() const
{
    QJsonArray list;
    for (const DesktopIdentity &entry : desktops)
        list.append(QJsonObject{{"uuid", entry.uuid}, {"id", jsonnumbers::fromUnsigned(entry.id)}});
    QJsonObject json{{"version", 1}, {"nextId", jsonnumbers::fromUnsigned(nextId)}, {"desktops", list}};
    // Left out while unused; fromJson reads the missing key back as 0.
    if (nextDownwardId != 0)
        json.insert("nextDownwardId", jsonnumbers::fromUnsigned(nextDownwardId));
    return json;
}

std::optional<DesktopIdentityList> DesktopIdentityList::fromJson(const QJsonObject &json)
{
    if (json.value("version").toInt() != 1 || !json.value("desktops").isArray())
        return std::nullopt;
    DesktopIdentityList result;
    // A missing counter falls back to 1, which may lie below ids in the list; reconciled lifts it
    // above them before any id is taken.
    result.nextId = jsonnumbers::unsignedInteger(json.value("nextId")).value_or(1);
    result.nextDownwardId = std::min<quint64>(jsonnumbers::unsignedInteger(json.value("nextDownwardId")).value_or(0),
                                              maximumId);
    for (const QJsonValue &value : json.value("desktops").toArray()) {
        const QJsonObject entry = value.toObject();
        const auto id = jsonnumbers::unsignedInteger(entry.value("id"));
        if (!entry.value("uuid").isString() || !id)
            break;
        result.desktops.append({entry.value("uuid").toString(), *id});
    }
    result.desktops = soundPrefix(result.desktops);
    return result;
}

LoadedDesktopIdentities DesktopIdentityList::load(const QString &path, const QDateTime &now)
{
    const auto bytes = storedfile::readAfterTidying(path, now);
    // A failed read leaves the file where it is and bars writing, so contents that could not be
    // read are not overwritten.
    if (!bytes)
        return {std::nullopt, storedfile::Problem{path, bytes.error(), std::nullopt}, false};
    if (!*bytes)
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(**bytes);
    if (document.isObject()) {
        if (auto list = fromJson(document.object()))
            return {std::move(list), std::nullopt, true};
    }
    const QString damage = QStringLiteral("it is not a list of desktop identities");
    const auto aside = storedfile::setAside(path, now);
    if (!aside)
        return {std::nullopt, storedfile::Problem{path, damage + QStringLiteral("; could not move it aside: ") + aside.error(),
                                                  std::nullopt},
                false};
    // Writing is allowed again because the damaged file has been moved out of the way.
    return {std::nullopt, storedfile::Problem{path, damage, *aside}, true};
}

std::expected<void, storedfile::Failure> DesktopIdentityList::save(const QString &path) const
{
    return storedfile::write(path, QJsonDocument(toJson()).toJson(QJsonDocument::Indented));
}

} // namespace vorlune
