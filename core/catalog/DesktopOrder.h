#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <optional>
#include <utility>

namespace vorlune {

// The pure functions that every user of a per-display order of desktops shares.
namespace DesktopOrder {

// Each distinct key with the index of its first occurrence.
QHash<QString, qsizetype> positionsByKey(const QStringList &keys);

// The items that the order names are rearranged among the places such items
// hold, in the order's sequence; every other item keeps its place.
template <typename T, typename KeyOf>
QList<T> apply(const QStringList &order, const QList<T> &items, KeyOf keyOf)
{
    if (order.isEmpty())
        return items;
    const QHash<QString, qsizetype> positions = positionsByKey(order);
    QList<T> named;
    for (const T &item : items) {
        if (positions.contains(keyOf(item)))
            named.append(item);
    }
    std::stable_sort(named.begin(), named.end(), [&](const T &a, const T &b) {
        return positions.value(keyOf(a)) < positions.value(keyOf(b));
    });
    QList<T> result;
    result.reserve(items.size());
    qsizetype next = 0;
    for (const T &item : items)
        result.append(positions.contains(keyOf(item)) ? named[next++] : item);
    return result;
}

// The key takes the index its target held.
QStringList moving(const QString &key, const QString &target, const QStringList &order);

// Items placed at their target indices; the earlier of two claims wins, and
// items without a usable target fill the free placed, those beyond the end last.
template <typename T, typename TargetOf>
QList<T> aligned(const QList<T> &items, TargetOf targetIndexOf)
{
    const qsizetype n = items.size();
    QList<std::optional<T>> placed(n);
    QSet<qsizetype> used;
    QList<T> filler;
    QList<std::pair<T, qsizetype>> beyond;
    for (const T &item : items) {
        const std::optional<qsizetype> target = targetIndexOf(item);
        if (!target || *target < 0 || used.contains(*target)) {
            filler.append(item);
            continue;
        }
        used.insert(*target);
        if (*target < n)
            placed[*target] = item;
        else
            beyond.append({item, *target});
    }
    std::stable_sort(beyond.begin(), beyond.end(),
                     [](const auto &a, const auto &b) { return a.second < b.second; });
    for (const auto &entry : beyond)
        filler.append(entry.first);
    QList<T> result;
    result.reserve(n);
    qsizetype next = 0;
    for (const std::optional<T> &slot : placed)
        result.append(slot ? *slot : filler[next++]);
    return result;
}

} // namespace DesktopOrder

} // namespace vorlune
