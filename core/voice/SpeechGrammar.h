#pragma once

#include <QString>
#include <QStringList>

namespace vorlune {

// What the recogniser may hear, in every form the name matcher takes: a command
// alone (with "desktop", "space" or "screen" after it), or a name or number of
// the vocabulary, or an ordinal, with the filler words a speaker puts around it
// ("please switch to the third desktop"). Anything else is heard as a run of
// speech sounds outside the vocabulary, so a word the user says that is none of
// these is never taken for the nearest phrase.
struct SpeechGrammar {
    // Names and numbers, in order of first appearance, then the ordinals.
    QStringList phrases;
    // The command and filler phrases.
    QStringList commands;
    QStringList fillers;
    // Every word of all of them, in order of first appearance.
    QStringList words;

    // The vocabulary's commands and fillers join the built-in ones; every other
    // text is a name or number.
    static SpeechGrammar fromPhrases(const QStringList &contextualStrings);
    // The phrase as dictionary words: folded to ASCII lower case, digits read
    // out, anything else a word break. Empty when nothing is left.
    static QString spokenWords(const QString &phrase);

    // Leaves out every phrase with one of these words.
    void dropPhrasesWith(const QStringList &words);

    // The dictionary words that stand for one speech sound each outside the
    // vocabulary, with the sound: (word, phone).
    static const QList<std::pair<QString, QString>> &outsideSounds();
    // The hypothesis holds speech outside the vocabulary.
    static bool heardOutside(const QString &hypothesis);

    // The grammar as a finite-state grammar in pocketsphinx's text format; empty
    // when there are no names or numbers.
    QString fsg() const;

    bool operator==(const SpeechGrammar &) const = default;
};

} // namespace vorlune
