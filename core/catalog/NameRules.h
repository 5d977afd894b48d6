#pragma once

#include "core/catalog/NameError.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <expected>
#include <optional>

namespace vorlune {

// Which texts may name a desktop, and when two names are the same name.
namespace NameRules {

// In user-perceived characters.
inline constexpr int maxNameLength = 40;
inline constexpr int maxAliases = 10;
// The most code points one character of a name is worked on with: a letter and
// 30 marks, more than any script stacks (the stream-safe text format's limit).
inline constexpr int maxCharacterCodePoints = 31;

// What a stored or received name is worked on and shown as, whatever its length:
// unchanged within maxNameLength characters of at most maxCharacterCodePoints
// code points each, else cut, with an ellipsis, to maxNameLength characters.
// Reads at most the first few thousand code units, so a name of any length costs
// what a name within the rules costs; applied again it changes nothing.
QString withinLength(QStringView text);
// The first maxAliases aliases, each withinLength().
QStringList withinAliasCount(const QStringList &aliases);

// Command words, command phrases, number words and filler phrases.
const QSet<QString> &reservedWords();

// Case, diacritics and width folded, white space runs made one space, trimmed;
// punctuation and number words stay. Equal forms mean the same name. Of a text
// past the rules' length, the form of withinLength().
QString comparisonForm(QStringView text);

// The name to store: one line, without control characters, trimmed.
std::expected<QString, NameError> validateName(QStringView name);
// The aliases to store, blanks and repeats dropped, in the given order.
std::expected<QStringList, NameError> validateAliases(const QStringList &aliases);
// Whether voice would hear a trimmed name as a command, a number or filler alone.
std::optional<NameError> voiceConflict(const QString &trimmedName);

} // namespace NameRules

} // namespace vorlune
