/*
 * Keeps desktop records, link groups and orders in memory and saves them to one file. Public calls
 * go through withLock() to the Locked operations, which change the content and ask for a debounced
 * save. When the wait ends, the clock's callback marks the save due and wakes the writer thread.
 * That thread calls saveNow(), which copies the content under m_mutex and writes the copy without
 * it. Where both are held, m_mutex is taken before m_queueMutex. If loading leaves an unusable
 * file in place, m_loadError blocks saving so that the file is not overwritten.
 */
#include "core/catalog/NameStore.h"

#include "core/catalog/IsoDate.h"
#include "core/common/StoredFile.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QtDebug>

namespace vorlune {

namespace {

// Shortens keys for the log; a text of eight characters or fewer stays whole.
QString firstEight(const QString &text)
{
    return text.left(8);
}

// A link's own record sits in the same map as the desktops' records, so whoever removes a group
// must remove this key too. Link "a1" has the key "link:a1".
QString linkRecordKey(const QString &id)
{
    return QStringLiteral("link:") + id;
}

} // namespace

// ---- operations with the lock held ----

void NameStore::Locked::scheduleSave()
{
    m_store.requestDebouncedSave();
}

// Stores the text as given; no name rule is checked at this level.
void NameStore::Locked::setName(const QString &name, const QString &key)
{
    updateRecord(key, [&](DesktopRecord &record) { record.name = name; });
}

void NameStore::Locked::setAliases(const QStringList &aliases, const QString &key)
{
    updateRecord(key, [&](DesktopRecord &record) { record.aliases = aliases; });
}

void NameStore::Locked::setIcon(const std::optional<QString> &icon, const QString &key)
{
    updateRecord(key, [&](DesktopRecord &record) { record.icon = icon; });
}

void NameStore::Locked::setColor(const std::optional<QString> &color, const QString &key)
{
    updateRecord(key, [&](DesktopRecord &record) { record.color = color; });
}

// An unknown key changes nothing and creates no record. `change` runs with the lock held, and a
// save is scheduled even if it leaves the record as it was.
void NameStore::Locked::updateRecord(const QString &key, const std::function<void(DesktopRecord &)> &change)
{
    auto it = file().desktops.find(key);
    if (it == file().desktops.end())
        return;
    change(it.value());
    scheduleSave();
}

// `members` maps a display to a desktop key and replaces the whole group; an empty map removes the
// link together with its record.
void NameStore::Locked::setLink(const QString &id, const QMap<QString, QString> &members)
{
    LinkGroups links = file().links.value_or(LinkGroups{});
    QString description = QStringLiteral("removed");
    if (!members.isEmpty()) {
        QStringList parts;
        for (auto it = members.cbegin(); it != members.cend(); ++it)
            parts.append(firstEight(it.key()) + u'=' + firstEight(it.value()));
        description = QStringLiteral("set ") + parts.join(u' ');
    }
    qInfo().noquote() << QStringLiteral("Vorlune link %1: %2").arg(id, description);
    if (members.isEmpty()) {
        links.remove(id);
        file().desktops.remove(linkRecordKey(id));
    } else {
        links.insert(id, members);
    }
    file().links = links;
    scheduleSave();
}

// Drops members whose desktop has been gone for the whole grace time while its display was there
// to show it. The first call that misses a desktop only notes the time, so dropping it takes a
// later call.
void NameStore::Locked::pruneLinks(const QSet<QString> &liveKeys, const QSet<QString> &liveDisplays,
                                   const QDateTime &now)
{
    if (!file().links)
        return;
    LinkGroups &links = *file().links;
    QSet<QString> memberKeys;
    for (const auto &members : std::as_const(links)) {
        for (const QString &spaceKey : members)
            memberKeys.insert(spaceKey);
    }
    QHash<QString, QDateTime> &missingSince = m_store.m_missingSince;
    // Forgets desktops that came back or left their group. One that vanishes again therefore
    // starts a new grace time instead of inheriting the old one.
    for (auto it = missingSince.begin(); it != missingSince.end();) {
        if (memberKeys.contains(it.key()) && !liveKeys.contains(it.key()))
            ++it;
        else
            it = missingSince.erase(it);
    }

    bool changed = false;
    for (auto group = links.begin(); group != links.end();) {
        QMap<QString, QString> staying;
        QStringList dropped;
        for (auto member = group.value().cbegin(); member != group.value().cend(); ++member) {
            const QString &display = member.key();
            const QString &spaceKey = member.value();
            // While a display is away its desktops cannot be seen, so their absence proves nothing
            // and the members stay.
            if (!liveDisplays.contains(display) || liveKeys.contains(spaceKey)) {
                staying.insert(display, spaceKey);
                continue;
            }
            auto since = missingSince.find(spaceKey);
            if (since == missingSince.end())
                since = missingSince.insert(spaceKey, now);
            // A member missing for exactly the grace time is already dropped; msecsTo() counts
            // milliseconds, hence the factor.
            if (since.value().msecsTo(now) < linkMemberGraceSeconds * 1000)
                staying.insert(display, spaceKey);
            else
                dropped.append(firstEight(spaceKey) + QStringLiteral(" on ") + firstEight(display));
        }
        if (dropped.isEmpty()) {
            ++group;
            continue;
        }
        changed = true;
        qInfo().noquote() << QStringLiteral("Vorlune link %1: pruned, desktop gone: %2 (%3 live keys)")
                                 .arg(group.key(), dropped.join(QStringLiteral(", ")),
                                      QString::number(liveKeys.size()));
        // A link needs two members. A group of three that loses one lives on with two; if it loses
        // two, the group goes and its record with it.
        if (staying.size() < 2) {
            file().desktops.remove(linkRecordKey(group.key()));
            group = links.erase(group);
        } else {
            group.value() = staying;
            ++group;
        }
    }
    if (changed)
        scheduleSave();
}

// Moves a record to a new key, replacing one already stored there. In this display's order the new
// key takes the old one's place: A, B, C with B moved to D becomes A, D, C.
void NameStore::Locked::reattach(const QString &from, const QString &to, const QString &displayUuid)
{
    const auto found = file().desktops.find(from);
    if (found == file().desktops.end())
        return;
    // Copied before the erase, which ends the life of the value the iterator points to.
    const DesktopRecord record = found.value();
    file().desktops.erase(found);
    file().desktops.insert(to, record);
    if (file().order) {
        auto order = file().order->find(displayUuid);
        if (order != file().order->end()) {
            const qsizetype at = order.value().indexOf(from);
            if (at >= 0)
                order.value()[at] = to;
        }
    }
    scheduleSave();
}

void NameStore::Locked::updateLastSeen(const QHash<QString, LastSeen> &seen)
{
    bool changed = false;
    for (auto it = seen.cbegin(); it != seen.cend(); ++it) {
        auto record = file().desktops.find(it.key());
        if (record == file().desktops.end())
            continue;
        const std::optional<LastSeen> &old = record.value().lastSeen;
        const LastSeen &now = it.value();
        // The date and the display's name are not compared, so seeing a desktop again in the same
        // place causes no write. The stored date is then that of the earlier sighting.
        if (old && old->displayUuid == now.displayUuid && old->indexOnDisplay == now.indexOnDisplay
            && old->spaceCount == now.spaceCount)
            continue;
        record.value().lastSeen = now;
        changed = true;
    }
    if (changed)
        scheduleSave();
}

// Without `keeping`, the other displays' orders stay. With it, only the listed displays and this
// one remain: with orders for A, B and C, setting A while keeping B drops C.
void NameStore::Locked::setOrder(const QStringList &keys, const QString &displayUuid,
                                 const std::optional<QSet<QString>> &keeping)
{
    StoredOrders orders = file().order.value_or(StoredOrders{});
    orders.insert(displayUuid, keys);
    if (keeping) {
        for (auto it = orders.begin(); it != orders.end();) {
            if (it.key() == displayUuid || keeping->contains(it.key()))
                ++it;
            else
                it = orders.erase(it);
        }
    }
    file().order = orders;
    scheduleSave();
}

// ---- the store ----

NameStore::NameStore(QString path)
    : NameStore(std::move(path), Options{})
{
}

NameStore::NameStore(QString path, Options options)
    : m_path(std::move(path))
    , m_options(std::move(options))
{
    // Set before load(), which leaves the content alone when the file cannot be read, so the store
    // has usable content even then.
    m_file = NameStoreFile::fresh(now());
    load();
    // Started last, so the writer never runs while load() is still filling the members.
    m_writer = std::thread([this] { runWriter(); });
}

// A save still waiting is dropped, not written; call saveNow() first to keep the latest changes. A
// write already running is finished, since join() waits for it.
NameStore::~NameStore()
{
    m_debounce.reset();
    {
        std::lock_guard guard(m_queueMutex);
        m_stopping = true;
        m_pending = m_due = false;
    }
    m_queueChanged.notify_all();
    m_writer.join();
}

QString NameStore::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Vorlune/desktops.json");
}

Clock &NameStore::clock() const
{
    return m_options.clock ? *m_options.clock : *Clock::system();
}

// Whole seconds, as the file stores them, so a date in memory equals the one read back.
QDateTime NameStore::now() const
{
    return isodate::wholeSeconds(clock().wallNow());
}

// Has four ends: stored content, fresh content when there is none, fresh content after moving an
// undecodable file aside, or an error that blocks saving.
void NameStore::load()
{
    m_loadError.reset();
    const auto bytes = storedfile::readAfterTidying(m_path, now());
    if (!bytes) {
        m_loadError = NameStoreError::notLoaded(bytes.error());
        m_problem = storedfile::Problem{m_path, bytes.error(), std::nullopt};
        return;
    }
    // The read succeeded but there was nothing to read; this is a normal start and sets no error.
    if (!*bytes) {
        std::lock_guard guard(m_mutex);
        m_file = NameStoreFile::fresh(now());
        return;
    }
    auto decoded = NameStoreFile::decoded(**bytes, now());
    if (decoded) {
        std::lock_guard guard(m_mutex);
        m_file = *decoded;
        return;
    }
    // Once the bad file is out of the way m_loadError stays empty, so the fresh content can be
    // saved under the usual path.
    const auto aside = storedfile::setAside(m_path, now());
    if (aside) {
        m_recoveredFromCorruptFile = *aside;
        m_problem = storedfile::Problem{m_path, decoded.error(), *aside};
        std::lock_guard guard(m_mutex);
        m_file = NameStoreFile::fresh(now());
        return;
    }
    // The bad file is still at m_path, so the error is kept and later saves are refused; the
    // reason names both failures.
    const QString reason = decoded.error() + QStringLiteral("; could not move it aside: ") + aside.error();
    m_loadError = NameStoreError::notLoaded(reason);
    m_problem = storedfile::Problem{m_path, reason, std::nullopt};
}

// Each request restarts the wait, so a burst of changes ends in one write.
void NameStore::requestDebouncedSave()
{
    if (m_loadError)
        return;
    quint64 serial = 0;
    {
        std::lock_guard guard(m_queueMutex);
        m_pending = true;
        // Takes back a save that was due but not yet picked up by the writer; it now waits with
        // the new request.
        m_due = false;
        serial = ++m_requestSerial;
    }
    m_debounce = clock().schedule(std::chrono::duration<double>(m_options.debounce).count(), [this, serial] {
        {
            std::lock_guard guard(m_queueMutex);
            // Only the latest request may fire. If request 2 comes during the wait of request 1,
            // the first callback finds serial 2 and leaves. Nothing pending means that a save has
            // already covered the change.
            if (!m_pending || m_requestSerial != serial)
                return;
            m_due = true;
        }
        m_queueChanged.notify_all();
    });
}

void NameStore::cancelDebouncedSave()
{
    // The scheduled wait stays: it finds nothing pending when it ends.
    std::lock_guard guard(m_queueMutex);
    m_pending = m_due = false;
}

// Turns false as soon as a save takes the request over, so it does not tell whether the write has
// finished.
bool NameStore::hasPendingSave()
{
    std::lock_guard guard(m_queueMutex);
    return m_pending;
}

void NameStore::runWriter()
{
    std::unique_lock lock(m_queueMutex);
    while (true) {
        // The condition is tested before sleeping, so a save marked due while the writer was busy
        // is not missed.
        m_queueChanged.wait(lock, [this] { return m_stopping || m_due; });
        if (m_stopping)
            return;
        m_pending = m_due = false;
        // Released because saveNow() takes m_mutex and then this mutex again; holding it here
        // would block the writer on itself.
        lock.unlock();
        // A failed debounced write leaves the content in memory; the next change tries again.
        (void)saveNow();
        lock.lock();
    }
}

// Writes at once on the calling thread, in place of any debounced save. The callback gets an empty
// text on success and runs with none of the store's locks held by this method.
std::expected<void, NameStoreError> NameStore::saveNow()
{
    NameStoreFile copy;
    quint64 generation = 0;
    {
        std::lock_guard guard(m_mutex);
        // Cancelled under m_mutex, together with the copy: earlier changes are in the copy, and a
        // later one makes its own request, which this cannot wipe out.
        cancelDebouncedSave();
        if (m_loadError)
            return std::unexpected(*m_loadError);
        m_file.updatedAt = now();
        m_file.schemaVersion = NameStoreFile::currentSchemaVersion;
        copy = m_file;
        // Numbered under the same lock as the copy, so a higher number means newer content.
        generation = ++m_copyGeneration;
    }
    auto written = write(copy, generation);
    if (onWritten)
        onWritten(m_path, written ? QString() : written.error().reason());
    return written;
}

// Two threads may arrive out of order. If copy 5 is written first, copy 4 is skipped and reported
// as success, because the file already holds newer content.
std::expected<void, NameStoreError> NameStore::write(const NameStoreFile &copy, quint64 generation)
{
    const QByteArray bytes = copy.encoded();
    std::lock_guard guard(m_writeMutex);
    // A newer copy is already on disk: writing this one would lose its changes.
    if (generation < m_writtenGeneration)
        return {};
    if (const auto written = storedfile::write(m_path, bytes); !written)
        return std::unexpected(NameStoreError::writeFailed(written.error()));
    // Set only after a successful write, so a failed one does not make an older copy count as
    // outdated.
    m_writtenGeneration = generation;
    return {};
}

// Returns a copy, so changing it does not change the store.
NameStoreFile NameStore::file()
{
    return withLock([](Locked &locked) { return locked.file(); });
}

QMap<QString, DesktopRecord> NameStore::desktops()
{
    return withLock([](Locked &locked) { return locked.file().desktops; });
}

std::optional<DesktopRecord> NameStore::recordForKey(const QString &key)
{
    return withLock([&](Locked &locked) -> std::optional<DesktopRecord> {
        const auto it = locked.file().desktops.constFind(key);
        if (it == locked.file().desktops.cend())
            return std::nullopt;
        return it.value();
    });
}

LinkGroups NameStore::links()
{
    return withLock([](Locked &locked) { return locked.file().links.value_or(LinkGroups{}); });
}

// Empty both for a display without an order and when no orders are stored at all.
QStringList NameStore::orderForDisplay(const QString &displayUuid)
{
    return withLock([&](Locked &locked) {
        return locked.file().order ? locked.file().order->value(displayUuid) : QStringList{};
    });
}

// Unlike updateRecord(), this creates the record when the key is new and replaces the whole record
// otherwise.
void NameStore::setRecord(const DesktopRecord &record, const QString &key)
{
    withLock([&](Locked &locked) {
        locked.file().desktops.insert(key, record);
        locked.scheduleSave();
    });
}

std::optional<DesktopRecord> NameStore::removeRecordForKey(const QString &key)
{
    return withLock([&](Locked &locked) -> std::optional<DesktopRecord> {
        const auto it = locked.file().desktops.find(key);
        if (it == locked.file().desktops.end())
            return std::nullopt;
        // Copied out before the erase, so the caller gets the removed record; an unknown key gives
        // nullopt and schedules no save.
        DesktopRecord removed = it.value();
        locked.file().desktops.erase(it);
        locked.scheduleSave();
        return removed;
    });
}

void NameStore::setOrder(const QStringList &keys, const QString &displayUuid, const std::optional<QSet<QString>> &keeping)
{
    withLock([&](Locked &locked) { locked.setOrder(keys, displayUuid, keeping); });
}

void NameStore::updateRecord(const QString &key, const std::function<void(DesktopRecord &)> &change)
{
    withLock([&](Locked &locked) { locked.updateRecord(key, change); });
}

void NameStore::setLink(const QString &id, const QMap<QString, QString> &members)
{
    withLock([&](Locked &locked) { locked.setLink(id, members); });
}

void NameStore::pruneLinks(const QSet<QString> &liveKeys, const QSet<QString> &liveDisplays, const QDateTime &now)
{
    withLock([&](Locked &locked) { locked.pruneLinks(liveKeys, liveDisplays, now); });
}

void NameStore::reattach(const QString &from, const QString &to, const QString &displayUuid)
{
    withLock([&](Locked &locked) { locked.reattach(from, to, displayUuid); });
}

void NameStore::updateLastSeen(const QHash<QString, LastSeen> &seen)
{
    withLock([&](Locked &locked) { locked.updateLastSeen(seen); });
}

} // namespace vorlune
