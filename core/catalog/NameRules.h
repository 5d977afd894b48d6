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

// Command words, command phrases, number words and filler phrases.
const QSet<QString> &reservedWords();

// Case, diacritics and width folded, white space runs made one space, trimmed;
// punctuation and number words stay. Equal forms mean the same name.
QString comparisonForm(QStringView text);

// The name to store, trimmed.
std::expected<QString, NameError> validateName(QStringView name);
// The aliases to store, blanks and repeats dropped, in the given order.
std::expected<QStringList, NameError> validateAliases(const QStringList &aliases);
// Whether voice would hear a trimmed name as a command, a number or filler alone.
std::optional<NameError> voiceConflict(const QString &trimmedName);

} // namespace NameRules

} // namespace vorlune
