/*
 * Times repeated calls of DesktopCatalog::refresh on input that stays the same. The set-up builds
 * a snapshot of four displays, then writes matching records, orphans, orders and links to the name
 * store under a single lock, and only then makes the catalog over both. The uuids tie the parts
 * together, so the snapshot's numbering and the uuids spelled out in the links have to agree.
 */
#include "core/catalog/DesktopCatalog.h"
#include "core/catalog/NameStore.h"
#include "core/spaces/SnapshotSpaceProvider.h"

#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>

using namespace vorlune;

namespace {

// N desktops on four displays (at least one each), with a stored record for
// each and half as many orphans, two linked pairs and an order per display.
void BM_CatalogRefresh(benchmark::State &state)
{
    // Arguments of 4 and 256 give 1 and 64 desktops per display; the minimum of one keeps the
    // linked desktops below present at any size.
    const int perDisplay = std::max(1, int(state.range(0)) / 4);
    SpaceSnapshot snapshot{{}, QDateTime::currentDateTimeUtc()};
    for (int d = 0; d < 4; ++d) {
        DisplaySpaces display{DisplayId{QStringLiteral("DISPLAY-%1").arg(d)}, {}, SpaceId{quint64(d * 1000 + 1)}};
        for (int i = 0; i < perDisplay; ++i) {
            // Each display has its own block of 1000 ids, so they cannot collide at the sizes used
            // here: the first desktop of display 2 is 2001.
            const quint64 id = quint64(d * 1000 + i + 1);
            display.spaces.append(Space{SpaceId{id}, QStringLiteral("SPACE-UUID-%1").arg(id), SpaceKind::user, i,
                                        std::nullopt, std::nullopt});
        }
        snapshot.displays.append(display);
    }
    // Declared before the store so that it is destroyed after it, as the folder is removed with
    // this object.
    QTemporaryDir dir;
    NameStore store(dir.path() + QStringLiteral("/desktops.json"),
                    NameStore::Options{std::chrono::hours(1), Clock::system()});
    const QDateTime now = QDateTime::currentDateTimeUtc();
    store.withLock([&](NameStore::Locked &locked) {
        int made = 0;
        for (const SpaceOnDisplay &entry : snapshot.allSpaces()) {
            locked.file().desktops.insert(entry.space.uuid, DesktopRecord{QStringLiteral("Desktop %1").arg(made++),
                                                                           {QStringLiteral("alias")}, std::nullopt,
                                                                           std::nullopt, false, now, std::nullopt});
        }
        // The bound is fixed before made grows. With 16 desktops made starts at 16 and stops at
        // 24, which adds the eight orphans GONE-16 to GONE-23, none of them in the snapshot.
        for (const int present = made; made < present * 3 / 2; ++made)
            locked.file().desktops.insert(QStringLiteral("GONE-%1").arg(made),
                                          DesktopRecord{QStringLiteral("Gone %1").arg(made), {}, std::nullopt,
                                                        std::nullopt, false, now, std::nullopt});
        for (const DisplaySpaces &display : snapshot.displays) {
            QStringList order;
            // Walked backwards, so the stored order is the reverse of the snapshot's wherever a
            // display has more than one desktop.
            for (auto it = display.spaces.crbegin(); it != display.spaces.crend(); ++it)
                order.append(it->uuid);
            locked.setOrder(order, display.display.uuid);
        }
        // Each link joins the first desktops of two displays, which are the ids d * 1000 + 1.
        locked.setLink(QStringLiteral("AAAA0001"), {{QStringLiteral("DISPLAY-0"), QStringLiteral("SPACE-UUID-1")},
                                                    {QStringLiteral("DISPLAY-1"), QStringLiteral("SPACE-UUID-1001")}});
        locked.setLink(QStringLiteral("AAAA0002"), {{QStringLiteral("DISPLAY-2"), QStringLiteral("SPACE-UUID-2001")},
                                                    {QStringLiteral("DISPLAY-3"), QStringLiteral("SPACE-UUID-3001")}});
    });
    SnapshotSpaceProvider provider(snapshot);
    DesktopCatalog catalog(provider, store, DisplayLinkMode::linked);
    for (auto _ : state) {
        catalog.refresh();
        benchmark::DoNotOptimize(catalog.displays().size());
    }
}
BENCHMARK(BM_CatalogRefresh)->Arg(4)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

} // namespace
