#pragma once

#include <QString>
#include <QStringList>

namespace vorlune {

// The grammar that bounds what the recogniser may hear: one phrase, or two in a
// row ("go to" then a name, "next" then "desktop"), each phrase one of the
// contextual strings written as plain lower-case words.
struct SpeechGrammar {
    // In order of first appearance.
    QStringList phrases;
    QStringList words;

    static SpeechGrammar fromPhrases(const QStringList &contextualStrings);
    // The phrase as dictionary words: folded to ASCII lower case, digits read
    // out, anything else a word break. Empty when nothing is left.
    static QString spokenWords(const QString &phrase);
    // JSGF text; empty when there are no phrases.
    QString jsgf() const;

    bool operator==(const SpeechGrammar &) const = default;
};

} // namespace vorlune
