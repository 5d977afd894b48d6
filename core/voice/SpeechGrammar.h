#pragma once

#include <QString>
#include <QStringList>

namespace vorlune {

// What the recogniser may hear, in every form the name matcher takes: a command
// alone (with "desktop", "space" or "screen" after it), or a name or number of
// the vocabulary, or an ordinal, with the filler words a speaker puts around it
// ("please switch to the third desktop", "um, desktop two please"). Anything else is heard as a run of
// speech outside the vocabulary: the language's common words that sound unlike
// every word of the vocabulary, and single speech sounds for the rest. So a word
// the user says that is none of these is never taken for the nearest phrase.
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
    // The dictionary word that stands for a common word outside the vocabulary.
    static QString otherWord(const QString &word);
    // The words numbers are said with: zero to nineteen, the tens and "hundred".
    static const QStringList &countingWords();
    // The hypothesis holds speech outside the vocabulary.
    static bool heardOutside(const QString &hypothesis);
    // The sounds a speaker hesitates with before a phrase ("um", "uh").
    static const QStringList &hesitations();
    // What the hypothesis asks for: without the hesitation before it and the
    // "please" after it, which the name matcher would take for part of a name.
    static QString heardPhrase(const QString &hypothesis);

    // The words of the names, numbers and commands that are no filler: those that act.
    QStringList actingWords() const;
    // At most `count` common words (most often said first, each with its
    // pronunciations as phones joined by spaces) that are none of the vocabulary's
    // words, sound unlike all of them, and are at least three sounds (added, dropped
    // or changed) apart from every pronunciation of a word that acts.
    QStringList othersUnlike(const QList<std::pair<QString, QStringList>> &common, const QStringList &heard,
        const QStringList &acting, qsizetype count) const;
    // Common words heard as speech outside the vocabulary.
    QStringList others;

    // The numbers that are no phrase of the vocabulary but sound near one that is:
    // those that go on from it ("thirty five" when "thirty" is one), and the tens
    // of a teen ("forty" when "fourteen" is).
    QStringList numbersNearPhrases() const;
    // Those of them heard where a name goes, each as likely as a phrase, their words
    // as outside words: so a number past the last desktop is not taken for the one
    // it sounds like.
    QStringList numbersNotHeld;

    // The grammar as a finite-state grammar in pocketsphinx's text format; empty
    // when there are no names or numbers.
    QString fsg() const;

    bool operator==(const SpeechGrammar &) const = default;
};

} // namespace vorlune
