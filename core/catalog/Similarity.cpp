/*
 * Measures how alike two texts are, by edits, by shared words and by the Jaro-Winkler formula. An
 * Alphabet first turns each text into a sequence of one code per user-perceived character, and the
 * measures then compare plain numbers. The codes of longer characters depend on the order in which
 * that Alphabet met them, so both sides of a comparison must come from the same one; the overloads
 * that take views make a fresh Alphabet for each call.
 */
#include "core/catalog/Similarity.h"

#include "core/catalog/UnicodeText.h"

#include <algorithm>

namespace vorlune::Similarity {

namespace {

// One past U+10FFFF, the last Unicode code point, so the code of a cluster can't equal that of a
// character made of one code point.
constexpr char32_t firstClusterCode = 0x110000;

// The words keep the order of their first appearance. With Word as QStringView they point into the
// text, which must outlive the result.
template <typename Word>
QVarLengthArray<Word, 8> distinctWords(QStringView text, Word (*canonicalOf)(QStringView))
{
    QVarLengthArray<Word, 8> words;
    for (const QStringView word : text.tokenize(u' ', Qt::SkipEmptyParts)) {
        Word canonicalWord = canonicalOf(word);
        if (!words.contains(canonicalWord))
            words.append(std::move(canonicalWord));
    }
    return words;
}

// "work mail work" against "mail home" has two distinct words on each side and shares one, which
// gives 0.5.
template <typename Word>
double overlapOf(QStringView a, QStringView b, Word (*canonicalOf)(QStringView))
{
    const auto wordsOfA = distinctWords(a, canonicalOf);
    const auto wordsOfB = distinctWords(b, canonicalOf);
    const qsizetype larger = std::max(wordsOfA.size(), wordsOfB.size());
    if (larger == 0)
        return 0.0;
    qsizetype shared = 0;
    for (const Word &word : wordsOfA) {
        if (wordsOfB.contains(word))
            ++shared;
    }
    return double(shared) / double(larger);
}

QStringView asIs(QStringView word)
{
    return word;
}

} // namespace

Characters Alphabet::characters(QStringView text)
{
    Characters result;
    appendCharacters(text, result);
    return result;
}

// Appends to what out already holds. Plain ASCII takes the shortest path, and only texts with
// clusters reach the hash.
void Alphabet::appendCharacters(QStringView text, Characters &out)
{
    const bool ascii = UnicodeText::isAscii(text);
    // CR LF is two code units but one user-perceived character, so a text with a carriage return
    // has to go through the cluster path.
    if (ascii && !text.contains(u'\r')) {
        for (const QChar c : text)
            out.append(c.unicode());
        return;
    }
    // Texts in spoken form are canonical already; only others need a copy.
    QString normalized;
    QStringView view = text;
    if (!ascii && !UnicodeText::isCanonical(text)) {
        normalized = UnicodeText::canonical(text);
        view = normalized;
    }
    if (UnicodeText::codePointsAreCharacters(view)) {
        for (qsizetype i = 0; i < view.size(); ++i) {
            const char32_t c = UnicodeText::firstScalar(view.sliced(i));
            // A code point above U+FFFF fills two code units; this steps over the second.
            if (c > 0xFFFF)
                ++i;
            out.append(c);
        }
        return;
    }
    qsizetype start = 0;
    for (const qsizetype end : UnicodeText::characterEnds(view)) {
        const QStringView cluster = view.sliced(start, end - start);
        start = end;
        const char32_t first = UnicodeText::firstScalar(cluster);
        // A cluster that is just one code point keeps it as its code, so it matches the same
        // character taken from the shorter paths.
        if (cluster.size() == (first > 0xFFFF ? 2 : 1)) {
            out.append(first);
            continue;
        }
        const QString key = cluster.toString();
        auto found = m_clusters.constFind(key);
        // The size before the insertion numbers the new cluster: the first gets 0x110000, the
        // second 0x110001.
        if (found == m_clusters.constEnd())
            found = m_clusters.insert(key, firstClusterCode + char32_t(m_clusters.size()));
        out.append(*found);
    }
}

// Fills the table row by row, where entry j of row i is the cost of turning the first i characters
// of a into the first j of b.
int editDistance(const Characters &a, const Characters &b)
{
    const qsizetype n = a.size();
    const qsizetype m = b.size();
    if (n == 0)
        return int(m);
    if (m == 0)
        return int(n);
    // Three rows of the table hold everything a transposition looks back at.
    QVarLengthArray<int, 3 * 64> rows(3 * (m + 1));
    int *twoBack = rows.data();
    int *previous = twoBack + (m + 1);
    int *current = previous + (m + 1);
    for (qsizetype j = 0; j <= m; ++j)
        previous[j] = int(j);
    for (qsizetype i = 1; i <= n; ++i) {
        current[0] = int(i);
        for (qsizetype j = 1; j <= m; ++j) {
            const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            int best = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
            // For "ab" and "ba" this reads twoBack[0], which is 0, and gives 1 instead of 2. The
            // test on i also keeps twoBack from being read before it holds a finished row.
            if (i >= 2 && j >= 2 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                best = std::min(best, twoBack[j - 2] + 1);
            current[j] = best;
        }
        // The two swaps rotate the rows: the finished one becomes previous, and the oldest is
        // overwritten next.
        std::swap(twoBack, previous);
        std::swap(previous, current);
    }
    return previous[m];
}

int editDistance(QStringView a, QStringView b)
{
    Alphabet alphabet;
    return editDistance(alphabet.characters(a), alphabet.characters(b));
}

double editRatio(const Characters &a, const Characters &b)
{
    const qsizetype longer = std::max(a.size(), b.size());
    if (longer == 0)
        return 1.0;
    // "work" and "wrok" are one swap apart, so the ratio is 1 - 1/4 = 0.75.
    return 1.0 - double(editDistance(a, b)) / double(longer);
}

double editRatio(QStringView a, QStringView b)
{
    Alphabet alphabet;
    return editRatio(alphabet.characters(a), alphabet.characters(b));
}

double wordOverlap(QStringView a, QStringView b)
{
    // Words of canonical texts are canonical, and comparing them in place saves a copy per word.
    if (UnicodeText::isCanonical(a) && UnicodeText::isCanonical(b))
        return overlapOf<QStringView>(a, b, asIs);
    return overlapOf<QString>(a, b, UnicodeText::canonical);
}

// Words are pointer and length pairs into a and b, so nothing is copied.
double wordOverlap(const Characters &a, const Characters &b)
{
    using Word = std::pair<const char32_t *, qsizetype>;
    const auto distinct = [](const Characters &text) {
        QVarLengthArray<Word, 8> words;
        const char32_t *const end = text.cend();
        for (const char32_t *at = text.cbegin(); at != end;) {
            const char32_t *wordEnd = std::find(at, end, U' ');
            const Word word{at, wordEnd - at};
            // Two spaces in a row, or one at either end, give a word of length 0, which is
            // dropped.
            const bool seen = word.second == 0 || std::any_of(words.cbegin(), words.cend(), [&](const Word &other) {
                return std::equal(other.first, other.first + other.second, word.first, word.first + word.second);
            });
            if (!seen)
                words.append(word);
            at = wordEnd == end ? end : wordEnd + 1;
        }
        return words;
    };
    const auto wordsOfA = distinct(a);
    const auto wordsOfB = distinct(b);
    const qsizetype larger = std::max(wordsOfA.size(), wordsOfB.size());
    if (larger == 0)
        return 0.0;
    qsizetype shared = 0;
    for (const Word &word : wordsOfA) {
        shared += std::any_of(wordsOfB.cbegin(), wordsOfB.cend(), [&](const Word &other) {
            return std::equal(other.first, other.first + other.second, word.first, word.first + word.second);
        });
    }
    return double(shared) / double(larger);
}

double jaroWinkler(const Characters &a, const Characters &b)
{
    const qsizetype lengthA = a.size();
    const qsizetype lengthB = b.size();
    if (lengthA == 0)
        return lengthB == 0 ? 1.0 : 0.0;
    if (lengthB == 0)
        return 0.0;
    const qsizetype longer = std::max(lengthA, lengthB);
    // Equal characters pair up only within this distance: 2 for a longer length of 6.
    const qsizetype window = longer < 2 ? 0 : longer / 2 - 1;

    QVarLengthArray<bool, 64> matchedA(lengthA, false);
    QVarLengthArray<bool, 64> matchedB(lengthB, false);
    qsizetype matches = 0;
    for (qsizetype i = 0; i < lengthA; ++i) {
        const qsizetype from = std::max<qsizetype>(0, i - window);
        const qsizetype to = std::min(i + window, lengthB - 1);
        for (qsizetype j = from; j <= to; ++j) {
            if (!matchedB[j] && a[i] == b[j]) {
                matchedA[i] = true;
                matchedB[j] = true;
                ++matches;
                break;
            }
        }
    }
    if (matches == 0)
        return 0.0;

    qsizetype mismatched = 0;
    qsizetype j = 0;
    for (qsizetype i = 0; i < lengthA; ++i) {
        if (!matchedA[i])
            continue;
        // Stops in time because both arrays have the same number of marks, one pair for each
        // match.
        while (!matchedB[j])
            ++j;
        if (a[i] != b[j])
            ++mismatched;
        ++j;
    }
    const double m = double(matches);
    // "martha" and "marhta" have 6 matches, 2 of them out of order: (1 + 1 + 5/6) / 3 is about
    // 0.944. The shared prefix of 3 then lifts it to about 0.961.
    const double jaro = (m / double(lengthA) + m / double(lengthB) + (m - double(mismatched) / 2.0) / m) / 3.0;

    qsizetype prefix = 0;
    const qsizetype prefixLimit = std::min<qsizetype>({4, lengthA, lengthB});
    while (prefix < prefixLimit && a[prefix] == b[prefix])
        ++prefix;
    return jaro + double(prefix) * 0.1 * (1.0 - jaro);
}

double jaroWinkler(QStringView a, QStringView b)
{
    Alphabet alphabet;
    return jaroWinkler(alphabet.characters(a), alphabet.characters(b));
}

} // namespace vorlune::Similarity
