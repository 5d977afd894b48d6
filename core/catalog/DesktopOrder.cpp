/*
 * Looks up and moves keys in a desktop order, returning new values and leaving the given lists as
 * they were.
 */
#include "core/catalog/DesktopOrder.h"

namespace vorlune::DesktopOrder {

QHash<QString, qsizetype> positionsByKey(const QStringList &keys)
{
    QHash<QString, qsizetype> positions;
    positions.reserve(keys.size());
    for (qsizetype i = 0; i < keys.size(); ++i)
        if (!positions.contains(keys[i]))
            positions.insert(keys[i], i);
    return positions;
}

QStringList moving(const QString &key, const QString &target, const QStringList &order)
{
    if (key == target)
        return order;
    const qsizetype from = order.indexOf(key);
    const qsizetype to = order.indexOf(target);
    if (from < 0 || to < 0)
        return order;
    QStringList result = order;
    result.removeAt(from);
    // `to` was read before the removal, so the key ends at exactly that index: in a, b, c, moving
    // a onto c gives b, c, a.
    result.insert(to, key);
    return result;
}

} // namespace vorlune::DesktopOrder
