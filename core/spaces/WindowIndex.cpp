/*
 * Sorts the windows of a source onto the desktops asked for, keeping those that stand on exactly
 * one of them. windowsBySpace() leaves out small windows and orders the rest by zOrder.
 * windowNumbersBySpace() takes every size and can report that the list was unreadable, and
 * windowCountsBySpace() counts its lists.
 */
#include "core/spaces/WindowIndex.h"

#include <QSet>
#include <algorithm>
#include <cmath>

namespace vorlune::WindowIndex {

std::unordered_map<SpaceId, QList<DesktopWindow>> windowsBySpace(WindowSource &source, const QList<SpaceId> &spaces,
                                                                 std::optional<qint32> excludingPid)
{
    QSet<quint64> wanted;
    for (const SpaceId &space : spaces)
        wanted.insert(space.raw);

    std::unordered_map<SpaceId, QList<DesktopWindow>> result;
    for (const DesktopWindow &window : source.windows()) {
        if (excludingPid && window.ownerPid == *excludingPid)
            continue;
        // Size first: it saves a window-manager question per tiny window.
        if (std::abs(window.bounds.width()) < minimumPreviewWidth
            || std::abs(window.bounds.height()) < minimumPreviewHeight)
            continue;
        std::optional<quint64> only;
        int matches = 0;
        for (const quint64 space : source.spacesOfWindow(window.id)) {
            // Desktops not asked for are ignored, so a window on one wanted and one unwanted
            // desktop still counts for the wanted one. A desktop named twice in a row counts once:
            // 5, 5 gives one match. 5, 7, 5 gives three, which is as good as two, since only
            // exactly one is accepted.
            if (wanted.contains(space) && (matches == 0 || *only != space)) {
                only = space;
                ++matches;
            }
        }
        if (matches == 1)
            result[SpaceId{*only}].append(window);
    }
    // The lowest zOrder comes first; windows with equal values keep the source's order.
    for (auto &[space, list] : result)
        std::stable_sort(list.begin(), list.end(),
                         [](const DesktopWindow &a, const DesktopWindow &b) { return a.zOrder < b.zOrder; });
    return result;
}

QList<WindowOwner> owners(const QList<DesktopWindow> &windows)
{
    QSet<qint32> seen;
    QSet<QString> seenNames; // of windows that name no process
    QList<WindowOwner> result;
    for (const DesktopWindow &window : windows) {
        // Process 0 means that no process is known. Comparing such windows by number would merge
        // them all into one owner, so their names tell them apart.
        if (window.ownerPid == 0 ? seenNames.contains(window.ownerName) : seen.contains(window.ownerPid))
            continue;
        if (window.ownerPid == 0)
            seenNames.insert(window.ownerName);
        else
            seen.insert(window.ownerPid);
        // Owners come in the order of their first window, whose name stands for the whole process.
        result.append({window.ownerPid, window.ownerName});
    }
    return result;
}

std::optional<std::unordered_map<SpaceId, QList<quint32>>>
windowNumbersBySpace(WindowSource &source, const QList<SpaceId> &spaces, std::optional<qint32> excludingPid)
{
    QSet<quint64> wanted;
    for (const SpaceId &space : spaces)
        wanted.insert(space.raw);
    // An unreadable list must stay distinct from an empty one, or the caller would take every
    // desktop for empty.
    const std::optional<QList<DesktopWindow>> windows = source.readWindows();
    if (!windows)
        return std::nullopt;
    std::unordered_map<SpaceId, QList<quint32>> numbers;
    for (const DesktopWindow &window : *windows) {
        if (excludingPid && window.ownerPid == *excludingPid)
            continue;
        QSet<quint64> on;
        for (const quint64 space : source.spacesOfWindow(window.id)) {
            if (wanted.contains(space))
                on.insert(space);
        }
        // A window on every desktop, or on several, empties none of them.
        if (on.size() == 1)
            numbers[SpaceId{*on.begin()}].append(window.id);
    }
    return numbers;
}

std::optional<std::unordered_map<SpaceId, int>> windowCountsBySpace(WindowSource &source, const QList<SpaceId> &spaces,
                                                                    std::optional<qint32> excludingPid)
{
    const auto numbers = windowNumbersBySpace(source, spaces, excludingPid);
    if (!numbers)
        return std::nullopt;
    // A desktop without windows has no entry rather than a zero, as the lists exist only once a
    // window was added.
    std::unordered_map<SpaceId, int> counts;
    for (const auto &[space, windows] : *numbers)
        counts[space] = int(windows.size());
    return counts;
}

} // namespace vorlune::WindowIndex
