#include "core/catalog/SymbolSearch.h"

#include <QStringList>
#include <benchmark/benchmark.h>

using namespace vorlune;

namespace {

// One keystroke in the icon picker: the search over all 610 symbols for what the
// field holds after it. Each iteration types the next prefix of a few queries, so
// short, long and unmatched texts are all measured; the target is 1 ms.
void BM_SymbolSearchKeystroke(benchmark::State &state)
{
    QStringList prefixes;
    for (const QString &query : {QStringLiteral("music"), QStringLiteral("code review"), QStringLiteral("zzqx"),
                                QStringLiteral("globe")}) {
        for (qsizetype length = 1; length <= query.size(); ++length)
            prefixes << query.left(length);
    }
    (void)SymbolSearch::search(u"warm", 30);
    qsizetype next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(SymbolSearch::search(prefixes.at(next), 30));
        next = (next + 1) % prefixes.size();
    }
}
BENCHMARK(BM_SymbolSearchKeystroke)->Unit(benchmark::kMicrosecond);

} // namespace
