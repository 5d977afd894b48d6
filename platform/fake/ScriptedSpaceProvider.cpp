/*
 * Answers a switch's questions about displays and Spaces from one snapshot in memory, which
 * show(), step() and setSnapshot() change under the mutex that the reads take too. A hook set
 * beforehand can change that state in the middle of a read, at a chosen read number.
 * makeSnapshot() builds predictable starting data.
 */
#include "platform/fake/ScriptedSpaceProvider.h"

#include <algorithm>

namespace vorlune::fake {

ScriptedSpaceProvider::ScriptedSpaceProvider(SpaceSnapshot snapshot)
    : m_snapshot(std::move(snapshot))
{
    // The cursor's display is a separate copy: a later setSnapshot() does not move it.
    if (!m_snapshot.displays.isEmpty())
        m_cursor = m_snapshot.displays.front().display;
}

std::expected<SpaceSnapshot, SpaceKitError> ScriptedSpaceProvider::snapshot()
{
    // The hook runs with the mutex free, so it may call show(), step() or setFailing(). The lock
    // is then taken afresh, and this same read already answers with what the hook changed.
    std::function<void(int)> hook;
    int read = 0;
    {
        std::lock_guard lock(m_mutex);
        // Counted before the failure check, so failed reads count too; the first read is number 1.
        read = ++m_reads;
        hook = m_beforeRead;
    }
    if (hook)
        hook(read);
    std::lock_guard lock(m_mutex);
    if (m_failing)
        return std::unexpected(SpaceKitError::enumerationFailed());
    return m_snapshot;
}

std::optional<DisplayId> ScriptedSpaceProvider::focusDisplay()
{
    std::lock_guard lock(m_mutex);
    if (m_snapshot.displays.isEmpty())
        return std::nullopt;
    return m_snapshot.displays.front().display;
}

std::optional<DisplayId> ScriptedSpaceProvider::cursorDisplay()
{
    std::lock_guard lock(m_mutex);
    return m_cursor;
}

std::optional<QString> ScriptedSpaceProvider::displayNameForDisplayUuid(const QString &uuid)
{
    return uuid;
}

SpaceSnapshot ScriptedSpaceProvider::current() const
{
    std::lock_guard lock(m_mutex);
    return m_snapshot;
}

void ScriptedSpaceProvider::setSnapshot(SpaceSnapshot snapshot)
{
    std::lock_guard lock(m_mutex);
    m_snapshot = std::move(snapshot);
}

bool ScriptedSpaceProvider::show(const QString &displayUuid, SpaceId space)
{
    std::lock_guard lock(m_mutex);
    for (DisplaySpaces &display : m_snapshot.displays) {
        // Both must hold for one display: a Space that belongs to another display is not shown
        // here.
        if (display.display.matches(displayUuid) && display.spaceWithId(space)) {
            display.currentId = space;
            return true;
        }
    }
    return false;
}

void ScriptedSpaceProvider::step(const QString &displayUuid, int steps)
{
    std::lock_guard lock(m_mutex);
    for (DisplaySpaces &display : m_snapshot.displays) {
        const auto index = display.currentIndex();
        if (!display.display.matches(displayUuid) || !index || display.spaces.isEmpty())
            continue;
        // With four Spaces and index 2, steps of 3 give 5, held to 3, and steps of -5 give -3,
        // held to 0. Empty lists are skipped above, as the upper bound would be -1.
        const int target = std::clamp(*index + steps, 0, int(display.spaces.size()) - 1);
        display.currentId = display.spaces.at(target).id;
    }
}

void ScriptedSpaceProvider::setFailing(bool failing)
{
    std::lock_guard lock(m_mutex);
    m_failing = failing;
}

void ScriptedSpaceProvider::setCursorDisplay(std::optional<DisplayId> display)
{
    std::lock_guard lock(m_mutex);
    m_cursor = std::move(display);
}

int ScriptedSpaceProvider::snapshotReads() const
{
    std::lock_guard lock(m_mutex);
    return m_reads;
}

void ScriptedSpaceProvider::setBeforeRead(std::function<void(int)> hook)
{
    std::lock_guard lock(m_mutex);
    m_beforeRead = std::move(hook);
}

SpaceSnapshot makeSnapshot(const QStringList &displays, int count, int currentIndex)
{
    SpaceSnapshot snapshot;
    // A fixed time, so that equal arguments give equal snapshots.
    snapshot.takenAt = QDateTime::fromSecsSinceEpoch(1'700'000'000);
    for (qsizetype d = 0; d < displays.size(); ++d) {
        DisplaySpaces entry;
        entry.display = DisplayId{displays.at(d)};
        for (int i = 0; i < count; ++i) {
            Space space;
            // The third Space of the second display gets 2 * 100 + 2 + 1 = 203. Ids stay unique up
            // to 100 Spaces a display; a 101st on the first would be 201, the second display's
            // first.
            space.id = SpaceId{quint64((d + 1) * 100 + i + 1)};
            space.uuid = displays.at(d) + QStringLiteral("-") + QString::number(i);
            space.indexOnDisplay = i;
            entry.spaces.append(space);
        }
        if (!entry.spaces.isEmpty())
            entry.currentId = entry.spaces.at(std::clamp(currentIndex, 0, count - 1)).id;
        snapshot.displays.append(entry);
    }
    return snapshot;
}

} // namespace vorlune::fake
