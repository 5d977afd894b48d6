#pragma once

#include <QString>
#include <QStringList>

namespace vorlune {

// Pronunciations for words the recogniser's dictionary lacks, from the speech
// synthesiser's English lexicon and letter-to-sound rules, in the recogniser's
// phone set. Safe to call from any thread.
namespace PhoneticLexicon {

// Space-separated phones ("Z AO R K"); empty when the word has none.
QString pronounce(const QString &word);

// Further ways of saying a word that the recogniser's dictionary lacks, each as
// space-separated phones: the short number words, whose few sounds the
// dictionary gives in one careful form while speakers often shift a vowel or
// glide ("one" as "wahn", "four" as "fore"). None for other words.
QStringList variants(const QString &word);

} // namespace PhoneticLexicon

} // namespace vorlune
