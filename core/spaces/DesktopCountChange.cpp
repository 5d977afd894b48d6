#include "core/spaces/DesktopCountChange.h"

#include <algorithm>

namespace vorlune {

namespace {

struct Score {
    int contradicted = 0;
    int explained = 0;
    int removedWindows = 0; // windows whose desktop this explanation takes out
    bool takesCurrent = false;
    bool atTheEnd = false;

    int net() const { return explained - contradicted; }
};

// How well taking out `removed` (ascending positions of `before`) explains where
// the windows of `before` are in `after`.
Score scoreOf(const QList<int> &removed, const WindowPlaces &before, const WindowPlaces &after)
{
    Score score;
    score.takesCurrent = before.current && removed.contains(*before.current);
    score.atTheEnd = !removed.isEmpty() && removed.first() == after.count && removed.last() == before.count - 1;
    for (auto it = before.windows.cbegin(); it != before.windows.cend(); ++it) {
        const auto now = after.windows.constFind(it.key());
        const int was = it.value();
        if (now == after.windows.cend() || was < 0 || was >= before.count)
            continue;
        const auto below = int(std::lower_bound(removed.cbegin(), removed.cend(), was) - removed.cbegin());
        // A kept desktop moves down by the desktops taken out before it; the
        // windows of one taken out land on the desktop that takes its place, or on
        // the new last one when none follows.
        int expected = was - below;
        if (removed.contains(was)) {
            ++score.removedWindows;
            expected = std::min(expected, after.count - 1);
        }
        if (now.value() == expected)
            ++score.explained;
        else
            ++score.contradicted;
    }
    return score;
}

bool better(const Score &a, const QList<int> &aPositions, const Score &b, const QList<int> &bPositions)
{
    if (a.net() != b.net())
        return a.net() > b.net();
    if (a.takesCurrent != b.takesCurrent)
        return a.takesCurrent;
    if (a.atTheEnd != b.atTheEnd)
        return a.atTheEnd;
    if (a.removedWindows != b.removedWindows)
        return a.removedWindows < b.removedWindows;
    return aPositions > bPositions;
}

qsizetype combinations(int n, int k)
{
    qsizetype result = 1;
    for (int i = 1; i <= k; ++i) {
        result = result * (n - k + i) / i;
        if (result > DesktopCountChange::maximumCandidates)
            return result;
    }
    return result;
}

QList<int> atTheEnd(int from, int to)
{
    QList<int> positions;
    for (int i = from; i < to; ++i)
        positions.append(i);
    return positions;
}

} // namespace

QList<int> DesktopCountChange::removedPositions(const WindowPlaces &before, const WindowPlaces &after)
{
    const int gone = before.count - after.count;
    if (gone <= 0 || after.count <= 0)
        return {};
    const QList<int> end = atTheEnd(after.count, before.count);
    const Score endScore = scoreOf(end, before, after);
    // Nothing the windows show goes against the end: whatever else would explain
    // them as well is a guess.
    if (endScore.contradicted == 0 || combinations(before.count, gone) > maximumCandidates)
        return end;
    QList<int> best = end;
    Score bestScore = endScore;
    // Every choice of `gone` positions, in ascending order of the positions.
    QList<int> candidate = atTheEnd(0, gone);
    while (true) {
        const Score score = scoreOf(candidate, before, after);
        if (better(score, candidate, bestScore, best)) {
            best = candidate;
            bestScore = score;
        }
        int i = gone - 1;
        while (i >= 0 && candidate[i] == before.count - gone + i)
            --i;
        if (i < 0)
            break;
        ++candidate[i];
        for (int j = i + 1; j < gone; ++j)
            candidate[j] = candidate[j - 1] + 1;
    }
    // Windows that moved since `before` was taken may contradict every choice:
    // the evidence must outweigh them.
    if (bestScore.contradicted > 0 && bestScore.contradicted >= bestScore.explained)
        return end;
    return best;
}

QList<int> DesktopCountChange::insertedPositions(const WindowPlaces &before, const WindowPlaces &after)
{
    // Put in, seen backwards, is taken out; no window is on a desktop just made,
    // and the current desktop says nothing about where one was put in.
    WindowPlaces later = after;
    later.current.reset();
    return removedPositions(later, before);
}

} // namespace vorlune
