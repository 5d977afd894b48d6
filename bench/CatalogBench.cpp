#include "core/catalog/DesktopCatalog.h"
#include "core/catalog/NameStore.h"
#include "core/spaces/SnapshotSpaceProvider.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace vorlune;

namespace {

// Four displays of sixteen desktops, 100 stored records (64 present, 36 orphans),
// two of them linked pairs and an order per display.
void BM_CatalogRefresh(benchmark::State &state)
{
    SpaceSnapshot snapshot{{}, QDateTime::currentDateTimeUtc()};
    for (int d = 0; d < 4; ++d) {
        DisplaySpaces display{DisplayId{QStringLiteral("DISPLAY-%1").arg(d)}, {}, SpaceId{quint64(d * 100 + 1)}};
        for (int i = 0; i < 16; ++i) {
            const quint64 id = quint64(d * 100 + i + 1);
            display.spaces.append(Space{SpaceId{id}, QStringLiteral("SPACE-UUID-%1").arg(id), SpaceKind::user, i,
                                        std::nullopt, std::nullopt});
        }
        snapshot.displays.append(display);
    }
    QTemporaryDir dir;
    NameStore store(dir.path() + QStringLiteral("/desktops.json"),
                    NameStore::Options{std::chrono::hours(1), [] { return QDateTime::currentDateTimeUtc(); }});
    const QDateTime now = QDateTime::currentDateTimeUtc();
    store.withLock([&](NameStore::Locked &locked) {
        int made = 0;
        for (const SpaceOnDisplay &entry : snapshot.allSpaces()) {
            locked.file().desktops.insert(entry.space.uuid, DesktopRecord{QStringLiteral("Desktop %1").arg(made++),
                                                                           {QStringLiteral("alias")}, std::nullopt,
                                                                           std::nullopt, false, now, std::nullopt});
        }
        for (; made < 100; ++made)
            locked.file().desktops.insert(QStringLiteral("GONE-%1").arg(made),
                                          DesktopRecord{QStringLiteral("Gone %1").arg(made), {}, std::nullopt,
                                                        std::nullopt, false, now, std::nullopt});
        for (const DisplaySpaces &display : snapshot.displays) {
            QStringList order;
            for (auto it = display.spaces.crbegin(); it != display.spaces.crend(); ++it)
                order.append(it->uuid);
            locked.setOrder(order, display.display.uuid);
        }
        locked.setLink(QStringLiteral("AAAA0001"), {{QStringLiteral("DISPLAY-0"), QStringLiteral("SPACE-UUID-2")},
                                                    {QStringLiteral("DISPLAY-1"), QStringLiteral("SPACE-UUID-102")}});
        locked.setLink(QStringLiteral("AAAA0002"), {{QStringLiteral("DISPLAY-2"), QStringLiteral("SPACE-UUID-203")},
                                                    {QStringLiteral("DISPLAY-3"), QStringLiteral("SPACE-UUID-303")}});
    });
    SnapshotSpaceProvider provider(snapshot);
    DesktopCatalog catalog(provider, store, DisplayLinkMode::linked);
    for (auto _ : state) {
        catalog.refresh();
        benchmark::DoNotOptimize(catalog.displays().size());
    }
}
BENCHMARK(BM_CatalogRefresh)->Unit(benchmark::kMicrosecond);

} // namespace
