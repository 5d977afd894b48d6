/*
 * Changes the name store first, inside one lock, and tells the registered holders after the lock
 * is released, in the order they were added.
 */
#include "core/catalog/DesktopBelongings.h"

#include "core/catalog/DisplayLink.h"
#include "core/catalog/NameStore.h"

namespace vorlune {

void DesktopBelongings::move(const QString &from, const QString &to, const QString &displayUuid)
{
    if (from == to)
        return;
    m_store.withLock([&](NameStore::Locked &locked) {
        // Without a record under `from`, the record of `to` stays.
        if (locked.file().desktops.contains(from))
            locked.file().desktops.remove(to);
        // A desktop already in the order keeps its place there.
        if (locked.file().order) {
            // Dropping `from` here keeps the desktop from standing in the order twice once `from`
            // becomes `to`.
            const auto order = locked.file().order->find(displayUuid);
            if (order != locked.file().order->end() && order.value().contains(to))
                order.value().removeAll(from);
        }
        locked.reattach(from, to, displayUuid);
    });
    for (const Holder &holder : std::as_const(m_holders)) {
        if (holder.move)
            holder.move(from, to);
    }
}

void DesktopBelongings::forget(const QString &key)
{
    m_store.withLock([&](NameStore::Locked &locked) {
        if (const auto id = DisplayLink::idFromKey(key))
            locked.setLink(*id, {});
        bool changed = locked.file().desktops.remove(key) > 0;
        if (locked.file().order) {
            // removeAll stands before the `||` so that it runs for the remaining displays even
            // after `changed` is true.
            for (QStringList &order : *locked.file().order)
                changed = order.removeAll(key) > 0 || changed;
        }
        // A key that was in neither place causes no save.
        if (changed)
            locked.scheduleSave();
    });
    for (const Holder &holder : std::as_const(m_holders)) {
        if (holder.forget)
            holder.forget(key);
    }
}

} // namespace vorlune
