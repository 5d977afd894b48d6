#pragma once

#include <QList>
#include <QString>
#include <unordered_map>
#include <unordered_set>

namespace vorlune {

// One move: take the element at `from` out and insert it at `to` (an index into
// the list after the removal).
struct ReorderMove {
    int from = 0;
    int to = 0;

    QString toString() const { return QString::number(from) + QStringLiteral(" -> ") + QString::number(to); }
    bool operator==(const ReorderMove &) const = default;
};

// The single moves that turn one order into another. Elements already in the
// right relative order (a longest increasing run of their target positions)
// stay; every other element moves once, right behind its predecessor in the
// target order. Works on any element with std::hash.
namespace ReorderPlan {

// Every element of `current` once: those `desired` names, in its order, then the
// rest in their current order. Unknown elements and repeats in `desired` drop out.
template <typename T>
QList<T> normalizedOrder(const QList<T> &current, const QList<T> &desired)
{
    const std::unordered_set<T> present(current.cbegin(), current.cend());
    std::unordered_set<T> taken;
    QList<T> result;
    result.reserve(current.size());
    for (const T &element : desired) {
        if (present.contains(element) && taken.insert(element).second)
            result.append(element);
    }
    for (const T &element : current) {
        if (taken.insert(element).second)
            result.append(element);
    }
    return result;
}

// Indices of a longest strictly increasing run, by patience sorting. When several
// runs are longest, this rule alone picks one, and with it the planned moves.
inline QList<int> longestIncreasingSubsequence(const QList<int> &values)
{
    QList<int> predecessor(values.size(), -1);
    QList<int> tails;
    for (int i = 0; i < values.size(); ++i) {
        int low = 0;
        int high = int(tails.size());
        while (low < high) {
            const int middle = (low + high) / 2;
            if (values[tails[middle]] < values[i])
                low = middle + 1;
            else
                high = middle;
        }
        if (low > 0)
            predecessor[i] = tails[low - 1];
        if (low == tails.size())
            tails.append(i);
        else
            tails[low] = i;
    }
    QList<int> result;
    if (tails.isEmpty())
        return result;
    for (int at = tails.last(); at != -1; at = predecessor[at])
        result.prepend(at);
    return result;
}

template <typename T>
QList<T> apply(const ReorderMove &move, QList<T> list)
{
    const qsizetype count = list.size();
    if (move.from < 0 || move.from >= count || move.to < 0 || move.to >= count)
        return list;
    list.move(move.from, move.to);
    return list;
}

template <typename T>
QList<ReorderMove> moves(const QList<T> &current, const QList<T> &desired)
{
    const QList<T> target = normalizedOrder(current, desired);
    if (target == current)
        return {};

    std::unordered_map<T, int> targetIndex;
    for (int i = 0; i < target.size(); ++i)
        targetIndex.emplace(target[i], i);
    QList<int> ranks;
    ranks.reserve(current.size());
    for (const T &element : current) {
        const auto found = targetIndex.find(element);
        ranks.append(found == targetIndex.end() ? 0 : found->second);
    }
    std::unordered_set<T> stable;
    for (int index : longestIncreasingSubsequence(ranks))
        stable.insert(current[index]);

    QList<T> working = current;
    QList<ReorderMove> result;
    for (int i = 0; i < target.size(); ++i) {
        const T &element = target[i];
        if (stable.contains(element))
            continue;
        const qsizetype from = working.indexOf(element);
        if (from < 0)
            continue;
        working.removeAt(from);
        int to = 0;
        if (i > 0) {
            const qsizetype before = working.indexOf(target[i - 1]);
            to = before < 0 ? 0 : int(before) + 1;
        }
        working.insert(to, element);
        result.append(ReorderMove{int(from), to});
    }
    return result;
}

} // namespace ReorderPlan

} // namespace vorlune
