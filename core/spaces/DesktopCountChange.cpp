#include "core/spaces/DesktopCountChange.h"

#include <algorithm>

namespace vorlune {

namespace {

struct Score {
    int contradicted = 0;
    int explained = 0;
    bool takesCurrent = false;
};

// How well taking out `removed` (ascending positions of `before`) explains where
// the windows of `before` are in `after`.
Score scoreOf(const QList<int> &removed, const WindowPlaces &before, const WindowPlaces &after)
{
    Score score;
    for (auto it = before.windows.cbegin(); it != before.windows.cend(); ++it) {
        const auto now = after.windows.constFind(it.key());
        const int was = it.value();
        // Only a current desktop that held windows is told apart from its neighbour.
        if (before.current == was && removed.contains(was))
            score.takesCurrent = true;
        if (now == after.windows.cend() || was < 0 || was >= before.count || removed.contains(was))
            continue;
        const auto below = std::lower_bound(removed.cbegin(), removed.cend(), was) - removed.cbegin();
        if (now.value() == was - int(below))
            ++score.explained;
        else
            ++score.contradicted;
    }
    return score;
}

bool better(const Score &a, const QList<int> &aPositions, const Score &b, const QList<int> &bPositions)
{
    // A window of a removed desktop explains nothing: an explanation that calls
    // many windows removed is weaker than one that places them.
    const int aNet = a.explained - a.contradicted;
    const int bNet = b.explained - b.contradicted;
    if (aNet != bNet)
        return aNet > bNet;
    if (a.explained != b.explained)
        return a.explained > b.explained;
    if (a.takesCurrent != b.takesCurrent)
        return a.takesCurrent;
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
    QList<int> best = atTheEnd(after.count, before.count);
    if (combinations(before.count, gone) > maximumCandidates)
        return best;
    Score bestScore = scoreOf(best, before, after);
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
    // the evidence must outweigh them. And what the windows cannot tell from the
    // end stays at the end.
    const QList<int> end = atTheEnd(after.count, before.count);
    const Score endScore = scoreOf(end, before, after);
    if (bestScore.contradicted > 0 && bestScore.contradicted >= bestScore.explained)
        return end;
    if (endScore.explained - endScore.contradicted == bestScore.explained - bestScore.contradicted
        && endScore.explained == bestScore.explained && !bestScore.takesCurrent)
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
