#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

namespace vorlune {

// Turns typed or spoken text into the spoken form that name matching compares:
// folded, lower case, punctuation and symbols reduced to single spaces, number
// words and ordinals written as decimal digits.
namespace Normalizer {

const QHash<QString, qint64> &unitsTable();
const QHash<QString, qint64> &ordinalsTable();
const QHash<QString, qint64> &tensTable();
// Words that sound like numbers but are ordinary words inside a longer phrase.
const QSet<QString> &homophones();
// Longest first; phrases of one length keep the order in which they were written.
const QStringList &fillerPhrases();
// The words that stripFillers() removes from the end, in the order tried.
const QStringList &trailingWords();

// Folding and cleaning alone, without number conversion.
QString clean(QStringView text);
// clean(), then number words, ordinals and tens-and-units pairs become digits.
QString spokenForm(QStringView text);
// Removes leading filler phrases and trailing "desktop", "space" and "screen"
// from a text already in spoken form.
QString stripFillers(QStringView text);
// The desktop number a whole text denotes: ASCII digits within the signed
// 64-bit range, spaces and tabs around them ignored.
std::optional<qint64> integerValue(QStringView text);

} // namespace Normalizer

} // namespace vorlune
