/*
 * Finds the current desktop of one display and works out the number and label of a desktop.
 * Numbers are counted over the desktops sorted by space index, not over the stored list, so
 * rearranging that list leaves the labels alone.
 */
#include "core/catalog/DisplayDesktops.h"

#include <algorithm>

namespace vorlune {

std::optional<Desktop> DisplayDesktops::current() const
{
    for (const Desktop &desktop : desktops) {
        if (desktop.isCurrent)
            return desktop;
    }
    return std::nullopt;
}

QList<Desktop> DisplayDesktops::desktopsInSpaceOrder() const
{
    QList<Desktop> sorted = desktops;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Desktop &a, const Desktop &b) {
        return a.space.indexOnDisplay < b.space.indexOnDisplay;
    });
    return sorted;
}

std::optional<int> DisplayDesktops::userOrdinalOf(const Desktop &desktop) const
{
    if (desktop.space.kind != SpaceKind::user)
        return std::nullopt;
    // Counts from 1 over user spaces only: a user space, one of another kind and a second user
    // space get 1, none and 2.
    int ordinal = 0;
    for (const Desktop &candidate : desktopsInSpaceOrder()) {
        if (candidate.space.kind != SpaceKind::user)
            continue;
        ++ordinal;
        if (candidate.key == desktop.key)
            return ordinal;
    }
    return std::nullopt;
}

QString DisplayDesktops::labelFor(const Desktop &desktop) const
{
    if (!desktop.hasName() && desktop.space.kind == SpaceKind::user) {
        // A desktop whose key is not in this section has no number and falls through to
        // displayName().
        if (const auto ordinal = userOrdinalOf(desktop))
            return Desktop::unnamedLabel(*ordinal, desktop.windowManagerName);
    }
    return desktop.displayName();
}

} // namespace vorlune
