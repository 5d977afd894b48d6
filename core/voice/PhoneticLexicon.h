#pragma once

#include <QString>

namespace vorlune {

// Pronunciations for words the recogniser's dictionary lacks, from the speech
// synthesiser's English lexicon and letter-to-sound rules, in the recogniser's
// phone set. Safe to call from any thread.
namespace PhoneticLexicon {

// Space-separated phones ("Z AO R K"); empty when the word has none.
QString pronounce(const QString &word);

} // namespace PhoneticLexicon

} // namespace vorlune
