/*
 * Times loading and saving a NameStore of 200 desktop records in a temporary folder. Both
 * benchmarks fill the store under its lock first, outside the timed loop. Loading then constructs
 * a new store on the saved path in each pass, while saving calls saveNow on one store whose
 * records stay the same.
 */
#include "core/catalog/NameStore.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace vorlune;

namespace {

void fillWith200(NameStore &store)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    store.withLock([&](NameStore::Locked &locked) {
        QStringList order;
        for (int i = 0; i < 200; ++i) {
            // The index is padded to four decimal digits, so 7 ends the key in 0007 and 199 in
            // 0199, and no two records share a key.
            const QString key = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC9%1").arg(i, 4, 10, QLatin1Char('0'));
            locked.file().desktops.insert(key, DesktopRecord{QStringLiteral("Desktop number %1").arg(i),
                                                             {QStringLiteral("alias %1").arg(i), QStringLiteral("other %1").arg(i)},
                                                             QStringLiteral("star.fill"), QStringLiteral("#3366FF"), i % 3 == 0, now,
                                                             LastSeen{QStringLiteral("DISPLAY-%1").arg(i % 4), QStringLiteral("Screen"),
                                                                      i % 16, now, 16}});
            order.append(key);
        }
        locked.file().order = StoredOrders{{QStringLiteral("DISPLAY-0"), order}};
    });
}

void BM_NameStoreLoad200(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/desktops.json");
    {
        // The block ends this store's life once the file is saved, so the timed stores are the
        // only ones open on the path.
        NameStore store(path);
        fillWith200(store);
        (void)store.saveNow();
    }
    for (auto _ : state) {
        NameStore store(path);
        benchmark::DoNotOptimize(store.loadError());
    }
}
BENCHMARK(BM_NameStoreLoad200)->Unit(benchmark::kMillisecond);

void BM_NameStoreSave200(benchmark::State &state)
{
    QTemporaryDir dir;
    NameStore store(dir.path() + QStringLiteral("/desktops.json"));
    fillWith200(store);
    for (auto _ : state) {
        const auto saved = store.saveNow();
        benchmark::DoNotOptimize(saved);
    }
}
BENCHMARK(BM_NameStoreSave200)->Unit(benchmark::kMillisecond);

} // namespace
