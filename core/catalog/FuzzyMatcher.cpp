/*
 * Scores a text against the phrases of candidate desktops and turns the scores into a ranked list
 * or a single decision. rank() and match() both bring their text to spoken form and share
 * scoredEntries(), which gives each candidate the score of its best phrase and sorts the result. A
 * text that reads as a whole number is also compared with the desktops' user numbers, and these
 * matches go ahead of the scores. Sorting works on indexes into the caller's list, and candidates
 * are copied only into results.
 */
#include "core/catalog/FuzzyMatcher.h"

#include "core/catalog/DesktopOrder.h"
#include "core/catalog/MatcherTuning.h"
#include "core/catalog/Normalizer.h"
#include "core/catalog/Similarity.h"
#include "core/catalog/UnicodeText.h"
#include "core/catalog/VoiceCommand.h"

#include <algorithm>

#include <QVarLengthArray>

namespace vorlune::FuzzyMatcher {

namespace {

using Similarity::Characters;

// A text in spoken form with its characters, made once per call.
struct Prepared {
    QString text;
    Characters characters;
    // Lets scorePrepared() skip the word overlap when both texts are single words.
    bool hasSpace = false;
};

// Each caller prepares a query and the phrases it is compared with through the same Alphabet.
Prepared prepare(Similarity::Alphabet &alphabet, QString spoken)
{
    Prepared prepared{std::move(spoken), {}, false};
    alphabet.appendCharacters(prepared.text, prepared.characters);
    prepared.hasSpace = prepared.characters.contains(U' ');
    return prepared;
}

// Refills a Prepared without giving back its storage.
void reprepare(Similarity::Alphabet &alphabet, QString spoken, Prepared &prepared)
{
    prepared.text = std::move(spoken);
    prepared.characters.clear();
    alphabet.appendCharacters(prepared.text, prepared.characters);
    prepared.hasSpace = prepared.characters.contains(U' ');
}

bool startsWithAt(const Characters &text, qsizetype at, const Characters &prefix)
{
    // std::equal() reads as many characters of the text as the prefix has, so this check keeps it
    // from running past the end.
    if (at + prefix.size() > text.size())
        return false;
    return std::equal(prefix.cbegin(), prefix.cend(), text.cbegin() + at);
}

// p starts with q, or some word of p does.
bool hasPrefix(const Characters &phrase, const Characters &query)
{
    // The query may run over several words: "b c" is found in "a b c" at index 2, while "bc" is
    // not found in "abc", where no word starts at the b.
    for (qsizetype at = 0; at < phrase.size(); ++at) {
        const bool wordStart = at == 0 || phrase[at - 1] == U' ';
        if (wordStart && phrase[at] != U' ' && startsWithAt(phrase, at, query))
            return true;
    }
    return false;
}

// The size of the multiset intersection of the characters of a short q and p.
qsizetype sharedCharacters(const Characters &q, const Characters &p)
{
    // A linear search is enough because scorePrepared() calls this only for a q of at most 64
    // characters, which also fits the inline storage.
    QVarLengthArray<std::pair<char32_t, qsizetype>, 64> counts;
    for (const char32_t c : q) {
        auto found = std::find_if(counts.begin(), counts.end(), [c](const auto &entry) { return entry.first == c; });
        if (found == counts.end())
            counts.append({c, 1});
        else
            ++found->second;
    }
    qsizetype shared = 0;
    for (const char32_t c : p) {
        auto found = std::find_if(counts.begin(), counts.end(), [c](const auto &entry) { return entry.first == c; });
        // Each match uses up one count, so repeats are shared only as often as both texts have
        // them: "aab" and "abb" share 2, one a and one b.
        if (found != counts.end() && found->second > 0) {
            --found->second;
            ++shared;
        }
    }
    return shared;
}

double scorePrepared(const Prepared &query, const Prepared &phrase, bool isFilter)
{
    const Characters &q = query.characters;
    const Characters &p = phrase.characters;
    if (q.isEmpty() || p.isEmpty())
        return 0.0;
    if (q == p)
        return 1.0;
    double s = Similarity::jaroWinkler(q, p);
    // Texts of one word each share no word unless they are equal, handled above.
    if ((query.hasSpace || phrase.hasSpace) && s < 0.95)
        s = std::max(s, 0.95 * Similarity::wordOverlap(q, p));
    // The distance is at least the difference in length, and at least the
    // characters of the longer text that the other lacks, so the ratio can be
    // bounded before the quadratic table is filled; most phrases stop here.
    const qsizetype longer = std::max(q.size(), p.size());
    const auto ratioAtDistance = [longer](qsizetype distance) { return 1.0 - double(distance) / double(longer); };
    // For lengths 4 and 10 the distance is at least 6, so the ratio is at most 0.4 and a score of
    // 0.4 or more skips the table. For "abc" and "abd" the lengths tell nothing, but 2 shared
    // characters of 3 bound the ratio at about 0.67. A query of over 64 characters goes without
    // the second bound.
    if (ratioAtDistance(std::abs(q.size() - p.size())) > s
        && (q.size() > 64 || ratioAtDistance(longer - sharedCharacters(q, p)) > s))
        s = std::max(s, Similarity::editRatio(q, p));
    // A filter counts a prefix from the first typed character, while speech needs three, so that a
    // short fragment earns no bonus.
    const qsizetype minimumLength = isFilter ? 1 : 3;
    if (q.size() >= minimumLength && hasPrefix(p, q))
        s += isFilter ? MatcherTuning::filterPrefixBonus : MatcherTuning::voicePrefixBonus;
    // The prefix bonus can bring a phrase level with an exact match at most, never above it.
    return std::min(s, 1.0);
}

// Candidates' phrases change seldom and are matched on every keystroke, so
// their spoken forms are remembered, per thread, starting over when many.
QString spokenPhrase(const QString &phrase)
{
    constexpr qsizetype remembered = 4096;
    thread_local QHash<QString, QString> known;
    if (const auto found = known.constFind(phrase); found != known.cend())
        return found.value();
    // Emptying the whole map bounds its memory without tracking the age of entries. The result is
    // returned by value because a reference would dangle after a later clear.
    if (known.size() >= remembered)
        known.clear();
    return known.insert(phrase, Normalizer::spokenForm(phrase)).value();
}

// The sort data of one candidate. The index is meaningful only together with the candidate list
// the entry was made from.
struct Entry {
    qsizetype index;
    double score;
    int displayRank;
};

// The scored list as indexes into the candidates, so nothing is copied until the end.
QVarLengthArray<Entry, 64> scoredEntries(QStringView query, const QList<Candidate> &candidates,
                                         const MatchContext &context)
{
    const bool isFilter = context.mode == MatchContext::Mode::filter;
    const QList<DisplayId> displays = displaysOf(candidates);
    Similarity::Alphabet alphabet;
    const Prepared preparedQuery = prepare(alphabet, query.toString());
    QVarLengthArray<Entry, 64> entries;
    entries.reserve(candidates.size());
    Prepared preparedPhrase;
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        const Candidate &candidate = candidates[i];
        // The score starts at 0.0, so a candidate without phrases still gets an entry. Nothing is
        // dropped here; the callers apply their own thresholds.
        Entry entry{i, 0.0, displayRank(candidate.display, context, displays)};
        for (const QString &phrase : candidate.phrases) {
            reprepare(alphabet, spokenPhrase(phrase), preparedPhrase);
            entry.score = std::max(entry.score, scorePrepared(preparedQuery, preparedPhrase, isFilter));
        }
        entries.append(entry);
    }
    // On equal scores the lower display rank wins, then the lower index on the display. With all
    // three equal the caller's order stays, since the sort is stable.
    std::stable_sort(entries.begin(), entries.end(), [&](const Entry &a, const Entry &b) {
        if (a.score != b.score)
            return a.score > b.score;
        if (a.displayRank != b.displayRank)
            return a.displayRank < b.displayRank;
        return candidates[a.index].indexOnDisplay < candidates[b.index].indexOnDisplay;
    });
    return entries;
}

QStringList spokenPhrases(const Candidate &candidate)
{
    QStringList spoken;
    spoken.reserve(candidate.phrases.size());
    for (const QString &phrase : candidate.phrases)
        spoken.append(spokenPhrase(phrase));
    return spoken;
}

// Compares exactly, so both lists must already be in spoken form.
bool sharePhrase(const QStringList &a, const QStringList &b)
{
    return std::any_of(a.cbegin(), a.cend(), [&b](const QString &phrase) { return b.contains(phrase); });
}

// The candidates numbered n, in context order.
QList<Candidate> numbered(qint64 n, const QList<Candidate> &candidates, const MatchContext &context)
{
    QList<Candidate> withNumber;
    for (const Candidate &candidate : candidates) {
        // Widened to 64 bits because n may be larger than an int can hold.
        if (candidate.userNumber && qint64(*candidate.userNumber) == n)
            withNumber.append(candidate);
    }
    // The displays come from all candidates, not just the numbered ones, so a display ranks the
    // same here as in scoredEntries().
    return contextOrder(withNumber, context, displaysOf(candidates));
}

// Whether a partial "n" may still grow into the number of some desktop: "1"
// into 10 to 19, "20" into 21 to 29. Written without n * 10 or n + 9, which
// overflow for the long digit strings a transcript can hold.
bool mayGrowIntoNumber(qint64 n, const QList<Candidate> &candidates)
{
    return std::any_of(candidates.cbegin(), candidates.cend(), [n](const Candidate &candidate) {
        if (!candidate.userNumber)
            return false;
        const qint64 u = *candidate.userNumber;
        // Only a larger number can still be reached. This also gives the test against u - 9 below
        // its lower end.
        if (u <= n)
            return false;
        // Looks one digit ahead: 1 may become 12, but 100 / 10 is 10, so 100 does not hold up a 1.
        const bool nextDigit = u >= 0 && u / 10 == n;
        // For n = 20, u = 29 passes because 29 - 9 is 20, and u = 30 fails with 21. Starting at 20
        // keeps 10 out.
        const bool unitAfterTens = n >= 20 && n % 10 == 0 && u - 9 <= n;
        return nextDigit || unitAfterTens;
    });
}

} // namespace

QList<DisplayId> displaysOf(const QList<Candidate> &candidates)
{
    QList<DisplayId> displays;
    for (const Candidate &candidate : candidates) {
        // Identity is decided by DisplayId::matches(), the same test displayRank() uses to find a
        // display in this list.
        const bool known = std::any_of(displays.cbegin(), displays.cend(), [&](const DisplayId &display) {
            return display.matches(candidate.display.uuid);
        });
        if (!known)
            displays.append(candidate.display);
    }
    return displays;
}

int displayRank(const DisplayId &display, const MatchContext &context, const QList<DisplayId> &displays)
{
    // Tested before the focus display, so a display that is both gets 0.
    if (context.cursorDisplay && context.cursorDisplay->matches(display.uuid))
        return 0;
    if (context.focusDisplay && context.focusDisplay->matches(display.uuid))
        return 1;
    for (qsizetype i = 0; i < displays.size(); ++i) {
        if (displays[i].matches(display.uuid))
            return 2 + int(i);
    }
    // A display not in the list shares rank 2 with the first one listed.
    return 2;
}

QList<Candidate> contextOrder(const QList<Candidate> &candidates, const MatchContext &context,
                              const QList<DisplayId> &displays)
{
    // Pairing each rank with its index computes the rank once per candidate and leaves the
    // candidates in place while sorting.
    QList<std::pair<int, qsizetype>> order;
    order.reserve(candidates.size());
    for (qsizetype i = 0; i < candidates.size(); ++i)
        order.append({displayRank(candidates[i].display, context, displays), i});
    std::stable_sort(order.begin(), order.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<Candidate> result;
    result.reserve(candidates.size());
    for (const auto &[rank, index] : order)
        result.append(candidates[index]);
    return result;
}

double phraseScore(QStringView query, QStringView phrase, bool isFilter)
{
    Similarity::Alphabet alphabet;
    return scorePrepared(prepare(alphabet, query.toString()), prepare(alphabet, phrase.toString()), isFilter);
}

double candidateScore(QStringView query, const Candidate &candidate, bool isFilter)
{
    Similarity::Alphabet alphabet;
    const Prepared preparedQuery = prepare(alphabet, query.toString());
    double best = 0.0;
    for (const QString &phrase : candidate.phrases)
        best = std::max(best, scorePrepared(preparedQuery, prepare(alphabet, spokenPhrase(phrase)), isFilter));
    return best;
}

QList<ScoredCandidate> scored(QStringView query, const QList<Candidate> &candidates, const MatchContext &context)
{
    QList<ScoredCandidate> result;
    result.reserve(candidates.size());
    for (const Entry &entry : scoredEntries(query, candidates, context))
        result.append({candidates[entry.index], entry.score});
    return result;
}

QList<ScoredCandidate> rank(QStringView query, const QList<Candidate> &candidates, const MatchContext &context)
{
    const QString spoken = Normalizer::spokenForm(query);
    QList<ScoredCandidate> result;
    // With nothing to match, as before the first keystroke, the whole list is returned, each at
    // the full score.
    if (spoken.isEmpty()) {
        const QList<DisplayId> displays = displaysOf(candidates);
        QStringList keys;
        keys.reserve(candidates.size());
        for (const Candidate &candidate : candidates)
            keys.append(candidate.desktopKey);
        // Candidates with the same key are gathered at the place of the first one: keys a, b, a on
        // one display come out as a, a, b.
        const QHash<QString, qsizetype> positions = DesktopOrder::positionsByKey(keys);
        QList<std::pair<int, qsizetype>> order;
        for (qsizetype i = 0; i < candidates.size(); ++i)
            order.append({displayRank(candidates[i].display, context, displays), i});
        std::stable_sort(order.begin(), order.end(), [&](const auto &a, const auto &b) {
            if (a.first != b.first)
                return a.first < b.first;
            return positions.value(candidates[a.second].desktopKey) < positions.value(candidates[b.second].desktopKey);
        });
        for (const auto &[displayRankValue, index] : order)
            result.append({candidates[index], 1.0});
        return result;
    }

    const auto entries = scoredEntries(spoken, candidates, context);
    const std::optional<qint64> number = Normalizer::integerValue(spoken);
    QList<Candidate> first;
    if (number) {
        // Desktops with the typed number lead the list at full score, even before one whose name
        // matches the text exactly.
        first = numbered(*number, candidates, context);
        for (const Candidate &candidate : first)
            result.append({candidate, 1.0});
    }
    for (const Entry &entry : entries) {
        // The entries are sorted best first, so the first one under the threshold ends the list.
        if (entry.score < MatcherTuning::filterThreshold)
            break;
        const Candidate &candidate = candidates[entry.index];
        // A candidate already listed for its number must not appear a second time for its text.
        if (!first.contains(candidate))
            result.append({candidate, entry.score});
    }
    return result;
}

MatchOutcome match(QStringView transcript, const QList<Candidate> &candidates, const MatchContext &context)
{
    const bool partial = context.isPartial;
    const QString spoken = Normalizer::spokenForm(transcript);
    // Looked up before stripFillers() so that the command sees the complete phrase. A command is
    // acted on even while the transcript is partial.
    if (const auto command = VoiceCommands::fromPhrase(spoken))
        return MatchOutcome::command(*command);
    const QString s = Normalizer::stripFillers(spoken);

    // Each path in this block returns, so a transcript that reads as a number is never scored
    // against the names.
    if (const auto n = Normalizer::integerValue(s)) {
        // With a desktop 12 present, a partial "1" waits for more, while a final "1" goes on to
        // desktop 1.
        if (partial && mayGrowIntoNumber(*n, candidates))
            return MatchOutcome::keepListening();
        const QList<Candidate> withNumber = numbered(*n, candidates, context);
        // When several displays have a desktop of this number, the front one is on the display
        // with the lowest rank.
        if (!withNumber.isEmpty())
            return MatchOutcome::accepted(withNumber.front(), 1.0);
        return partial ? MatchOutcome::keepListening() : MatchOutcome::none(0.0);
    }
    // Also catches an empty text, as when nothing is left after stripping.
    if (UnicodeText::characterCount(s) < 2)
        return partial ? MatchOutcome::keepListening() : MatchOutcome::none(0.0);

    const auto entries = scoredEntries(s, candidates, context);
    // Without candidates further speech cannot help, so even a partial transcript ends here
    // instead of waiting.
    if (entries.isEmpty())
        return MatchOutcome::none(0.0);
    const Entry &best = entries.front();
    const double b = best.score;

    // Entries as good as the best under one of its names are the same desktop
    // seen twice (one name on two displays): the scored order already chose.
    QStringList bestPhrases;
    // Holds pointers into `entries`, which must not change from here on. Entries are appended in
    // sorted order, so stayed[0] is the best and stayed[1] its closest rival.
    QVarLengthArray<const Entry *, 64> stayed{&best};
    for (qsizetype i = 1; i < entries.size(); ++i) {
        const Entry &entry = entries[i];
        // Only exact ties can be the same desktop seen twice; an entry with a lower score stays as
        // a rival whatever its phrases.
        if (entry.score < b) {
            stayed.append(&entry);
            continue;
        }
        // Worked out at the first tie, since most of the work is needless without one.
        if (bestPhrases.isEmpty())
            bestPhrases = spokenPhrases(candidates[best.index]);
        if (!sharePhrase(spokenPhrases(candidates[entry.index]), bestPhrases))
            stayed.append(&entry);
    }
    const std::optional<double> r = stayed.size() > 1 ? std::optional(stayed[1]->score) : std::nullopt;

    if (b < MatcherTuning::acceptThreshold)
        return partial ? MatchOutcome::keepListening() : MatchOutcome::none(b);
    // A close rival makes the answer ambiguous only below certainScore; from there on the best is
    // taken even against an equal rival, by the scored order.
    if (r && b - *r < MatcherTuning::ambiguityMargin && b < MatcherTuning::certainScore) {
        if (partial)
            return MatchOutcome::keepListening();
        // Only desktops about as good as the best are offered, never a distant third.
        QList<Candidate> offered;
        for (const Entry *entry : stayed) {
            if (offered.size() == 3)
                break;
            // The best has a difference of 0 and the rival passed this same test above, so at
            // least two desktops are offered.
            if (b - entry->score < MatcherTuning::ambiguityMargin)
                offered.append(candidates[entry->index]);
        }
        return MatchOutcome::ambiguous(offered);
    }
    if (!partial)
        return MatchOutcome::accepted(candidates[best.index], b);
    // Without a rival the lead is the whole score.
    const double lead = b - r.value_or(0.0);
    // An unfinished transcript must pass both tests before it is acted on, as further words could
    // still change the match; otherwise the decision waits.
    if (b >= MatcherTuning::partialAcceptThreshold && lead >= MatcherTuning::partialMargin)
        return MatchOutcome::accepted(candidates[best.index], b);
    return MatchOutcome::keepListening();
}

} // namespace vorlune::FuzzyMatcher
