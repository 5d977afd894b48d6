#pragma once

#include <QHash>
#include <QString>
#include <QStringView>
#include <QVarLengthArray>

namespace vorlune {

// String measures over user-perceived characters; two characters are equal
// when they are canonically equivalent. They accept any strings and never fail.
namespace Similarity {

// A text as a sequence of character codes: a character of one code point is
// that code point, a longer one gets a code above the Unicode range from the
// Alphabet that made it. Only sequences of one Alphabet are comparable.
using Characters = QVarLengthArray<char32_t, 48>;

class Alphabet {
public:
    Characters characters(QStringView text);
    void appendCharacters(QStringView text, Characters &out);

private:
    QHash<QString, char32_t> m_clusters;
};

// Optimal string alignment distance: insert, delete, substitute and swap of two
// neighbours each cost 1, and a swapped pair is not edited again.
int editDistance(QStringView a, QStringView b);
int editDistance(const Characters &a, const Characters &b);
// 1 - distance / longer length; 1 for two empty texts.
double editRatio(QStringView a, QStringView b);
double editRatio(const Characters &a, const Characters &b);
// Shared distinct words over the larger count of distinct words; 0 without words.
double wordOverlap(QStringView a, QStringView b);
// The same for texts whose spaces stand alone as characters, as in spoken form.
double wordOverlap(const Characters &a, const Characters &b);
// Jaro-Winkler with a prefix of at most 4 and scale 0.1, raised at every level.
double jaroWinkler(QStringView a, QStringView b);
double jaroWinkler(const Characters &a, const Characters &b);

} // namespace Similarity

} // namespace vorlune
