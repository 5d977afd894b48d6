/*
 * Times the two entry points of FuzzyMatcher: rank in filter mode over a growing number of
 * desktops, and match in voice mode over 64. Both take their candidates from the same generator
 * and build them before the timed loop. Each pass uses the next query in turn, so the reported
 * time is an average over the mix of queries.
 */
#include "core/catalog/FuzzyMatcher.h"

#include <algorithm>
#include <benchmark/benchmark.h>

using namespace vorlune;

namespace {

// N desktops on two displays, each with a name and three aliases, in the
// mixture of scripts real users name desktops in.
QList<Candidate> desktops(int count)
{
    static const char16_t *const names[] = {
        u"Mail",     u"Code",       u"Music",     u"Design",   u"Café Crème", u"Γραφείο", u"Почта",   u"仕事",
        u"Browser",  u"Terminal",   u"Notes",     u"Calendar", u"Chat",       u"Video",   u"Photos",  u"Games",
    };
    static const char16_t *const aliases[] = {u"Inbox", u"Work", u"Focus", u"Review", u"Ｓｈｏｐ", u"Διάβασμα",
                                              u"Ресурсы", u"ｼｺﾞﾄ", u"🚀 Launch", u"Research"};
    QList<Candidate> candidates;
    for (int i = 0; i < count; ++i) {
        const DisplayId display{i < count / 2 ? QStringLiteral("DISPLAY-A") : QStringLiteral("DISPLAY-B")};
        // Numbers each run through the 16 names so that no two desktops share one: i = 18 gives
        // "Music 2".
        const QString suffix = QStringLiteral(" ") + QString::number(i / 16 + 1);
        QStringList phrases{QString::fromUtf16(names[i % 16]) + suffix};
        // Steps of three through the ten aliases pick three different ones: i = 0 takes entries 0,
        // 3 and 6.
        for (int a = 0; a < 3; ++a)
            phrases.append(QString::fromUtf16(aliases[(i + a * 3) % 10]) + suffix);
        // Positions start again on the second display: with 64 desktops, i = 40 is at index 8. The
        // minimum of one avoids a remainder by zero when count is 1.
        const int index = i % std::max(1, count / 2);
        candidates.append(Candidate{QStringLiteral("key-%1").arg(i), display, index, index + 1, phrases});
    }
    return candidates;
}

// One keystroke of the Board's filter over N desktops.
void BM_FuzzyRank(benchmark::State &state)
{
    const QList<Candidate> candidates = desktops(int(state.range(0)));
    const MatchContext context{DisplayId{QStringLiteral("DISPLAY-B")}, DisplayId{QStringLiteral("DISPLAY-A")},
                               false, MatchContext::Mode::filter};
    // A name being typed letter by letter. "Music 2" exists only from 19 desktops up, so at sizes
    // 4 and 16 the last query has no exact name to find.
    const QString queries[] = {QStringLiteral("m"), QStringLiteral("mu"), QStringLiteral("mus"),
                               QStringLiteral("musi"), QStringLiteral("music 2")};
    qsizetype next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FuzzyMatcher::rank(queries[next], candidates, context));
        // Wraps from the last query to the first.
        next = (next + 1) % std::size(queries);
    }
}
BENCHMARK(BM_FuzzyRank)->Arg(4)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

void BM_FuzzyMatch64(benchmark::State &state)
{
    const QList<Candidate> candidates = desktops(64);
    const MatchContext context{DisplayId{QStringLiteral("DISPLAY-B")}, DisplayId{QStringLiteral("DISPLAY-A")},
                               false, MatchContext::Mode::voice};
    // Whole spoken sentences, with numbers as words where the names have digits: "Music 2" and
    // "Calendar 3" are both among the 64. The last one gives no number, though there are four
    // Terminals.
    const QString transcripts[] = {QStringLiteral("switch to the music desktop two"),
                                   QStringLiteral("please go to calendar three"),
                                   QStringLiteral("take me to the terminal")};
    qsizetype next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FuzzyMatcher::match(transcripts[next], candidates, context));
        next = (next + 1) % std::size(transcripts);
    }
}
BENCHMARK(BM_FuzzyMatch64)->Unit(benchmark::kMicrosecond);

} // namespace
