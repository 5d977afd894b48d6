// Typed and spoken text in any script against names in any script.
#include "core/catalog/FuzzyMatcher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace vorlune;
    // The text before the first newline is what was typed; each further line a desktop's name.
    const QStringList lines = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)).split(u'\n');
    QList<Candidate> candidates;
    for (qsizetype i = 1; i < lines.size() && i < 20; ++i) {
        Candidate candidate;
        candidate.desktopKey = QString::number(i);
        candidate.display = DisplayId::main();
        candidate.indexOnDisplay = int(i - 1);
        candidate.userNumber = int(i);
        candidate.phrases = lines[i].split(u'|');
        candidates.append(candidate);
    }
    MatchContext voice;
    (void)FuzzyMatcher::match(lines[0], candidates, voice);
    voice.isPartial = true;
    (void)FuzzyMatcher::match(lines[0], candidates, voice);
    MatchContext filter;
    filter.mode = MatchContext::Mode::filter;
    const auto ranked = FuzzyMatcher::rank(lines[0], candidates, filter);
    for (const ScoredCandidate &scored : ranked) {
        if (!(scored.score >= 0 && scored.score <= 1))
            __builtin_trap();
    }
    return 0;
}
