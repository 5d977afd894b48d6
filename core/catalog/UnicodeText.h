#pragma once

#include <QString>
#include <QStringView>
#include <QVarLengthArray>

namespace vorlune {

// The Unicode services that name matching shares: locale-free folding,
// user-perceived characters and canonical equivalence, all from ICU so that no
// character table lives in Vorlune.
namespace UnicodeText {

// Case, diacritics and character width folded away without a locale: full-width
// letters become plain, half-width kana full-width, accents and other
// non-spacing marks are dropped, and the result is in NFC.
QString fold(QStringView text);
// The same folding done on the whole text at once, without what fold() learns
// about single code points.
QString foldWholeText(QStringView text);

// The NFC form, so that canonically equivalent texts compare equal.
QString canonical(QStringView text);
bool isCanonical(QStringView text);

// The end offset of every extended grapheme cluster, in order.
using Boundaries = QVarLengthArray<qsizetype, 64>;
Boundaries characterEnds(QStringView text);

// Whether every code point of the text is a character of its own, as in most
// texts of alphabetic scripts, ideographs and single emoji.
bool codePointsAreCharacters(QStringView text);

// The number of user-perceived characters (extended grapheme clusters).
qsizetype characterCount(QStringView text);

// The first code point of a text; a lone surrogate stands for itself.
char32_t firstScalar(QStringView text);

bool isAscii(QStringView text);
// The text without spaces and tabs at either end; line breaks stay.
QString trimmedOfBlanks(const QString &text);
bool isAlphabetic(char32_t scalar);
bool hasNumericType(char32_t scalar);
// Alphabetic or with a numeric type.
bool isLetterOrNumber(char32_t scalar);
// White space and newlines.
bool isWhiteSpace(char32_t scalar);
// White space without newlines (what trimming "spaces" removes).
bool isHorizontalSpace(char32_t scalar);

} // namespace UnicodeText

} // namespace vorlune
