#include "core/voice/SpeechGrammar.h"

#include "core/catalog/Normalizer.h"
#include "core/catalog/VoiceCommand.h"

#include <QHash>
#include <QVarLengthArray>
#include <algorithm>

namespace vorlune {

namespace {

const char *const units[] = {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten",
    "eleven", "twelve", "thirteen", "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
const char *const tens[] = {"", "", "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"};

QString numberWords(qint64 value)
{
    if (value < 20)
        return QString::fromLatin1(units[value]);
    if (value < 100) {
        QString text = QString::fromLatin1(tens[value / 10]);
        if (value % 10)
            text += QLatin1Char(' ') + QString::fromLatin1(units[value % 10]);
        return text;
    }
    if (value < 1000) {
        QString text = QString::fromLatin1(units[value / 100]) + QStringLiteral(" hundred");
        if (value % 100)
            text += QLatin1Char(' ') + numberWords(value % 100);
        return text;
    }
    // Longer numbers are read digit by digit.
    QStringList digits;
    for (const QChar c : QString::number(value))
        digits.append(QString::fromLatin1(units[c.digitValue()]));
    return digits.join(QLatin1Char(' '));
}

} // namespace

const QStringList &SpeechGrammar::countingWords()
{
    static const QStringList words = [] {
        QStringList all;
        for (const char *unit : units)
            all.append(QString::fromLatin1(unit));
        for (const char *ten : tens) {
            if (*ten)
                all.append(QString::fromLatin1(ten));
        }
        all.append(QStringLiteral("hundred"));
        return all;
    }();
    return words;
}

QString SpeechGrammar::spokenWords(const QString &phrase)
{
    const QString folded = phrase.normalized(QString::NormalizationForm_KD).toLower();
    QStringList words;
    QString word;
    QString digits;
    auto flush = [&] {
        if (!word.isEmpty())
            words.append(std::exchange(word, QString()));
        if (!digits.isEmpty()) {
            bool ok = false;
            const qint64 value = digits.toLongLong(&ok);
            words.append(ok ? numberWords(value) : QString());
            digits.clear();
        }
    };
    for (const QChar c : folded) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) {
            if (!digits.isEmpty())
                flush();
            word += c;
        } else if (c == QLatin1Char('\'') && !word.isEmpty()) {
            word += c;
        } else if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            if (!word.isEmpty())
                flush();
            digits += c;
        } else {
            flush();
        }
    }
    flush();
    words.removeAll(QString());
    return words.join(QLatin1Char(' '));
}

namespace {

// The words spoken before a name or number that take the speaker there.
bool isLeadingVerb(const QString &filler)
{
    return filler != QLatin1String("the") && filler != QLatin1String("please")
        && !Normalizer::trailingWords().contains(filler);
}

void appendOnce(QStringList &list, const QString &text)
{
    if (!text.isEmpty() && !list.contains(text))
        list.append(text);
}

// Builds the text of a finite-state grammar: states are numbers, a transition
// carries a probability and one word, or none.
class FsgText {
public:
    int state() { return m_states++; }
    void empty(int from, int to, double probability) { add(from, to, probability, QString()); }
    // Each phrase from `from` to `to`, sharing `probability` equally. Gives the
    // states after the first word of the phrases of more than one word.
    QList<int> phrases(int from, int to, const QStringList &phrases, double probability)
    {
        QList<int> afterFirstWord;
        for (const QString &phrase : phrases) {
            const QStringList words = phrase.split(QLatin1Char(' '));
            int at = from;
            for (qsizetype i = 0; i < words.size(); ++i) {
                const int next = i + 1 == words.size() ? to : state();
                add(at, next, i == 0 ? probability / double(phrases.size()) : 1.0, words[i]);
                if (i == 0 && next != to)
                    afterFirstWord.append(next);
                at = next;
            }
        }
        return afterFirstWord;
    }
    QString text(int start, int final) const
    {
        return QStringLiteral("FSG_BEGIN vorlune\nNUM_STATES %1\nSTART_STATE %2\nFINAL_STATE %3\n")
                   .arg(m_states)
                   .arg(start)
                   .arg(final)
            + m_transitions + QStringLiteral("FSG_END\n");
    }

private:
    void add(int from, int to, double probability, const QString &word)
    {
        m_transitions += QStringLiteral("TRANSITION %1 %2 %3").arg(from).arg(to).arg(probability, 0, 'f', 8);
        if (!word.isEmpty())
            m_transitions += QLatin1Char(' ') + word;
        m_transitions += QLatin1Char('\n');
    }

    int m_states = 0;
    QString m_transitions;
};

// How likely speech outside the vocabulary is, against the phrases: the chance
// of entering it in place of the whole utterance or of its name, of each further
// sound, of another word after it, and of each common word once there. Tuned on
// recordings in several voices so that the phrases are still heard and a word
// outside them is not. In place of the name alone it is the less likely: after
// "go to" or "desktop" a sound or two would otherwise stand in for a short name
// said unclearly ("code", "two").
constexpr double outsideInsteadOfUtterance = 0.025;
constexpr double outsideInsteadOfName = 0.008;
constexpr double outsideEachFurtherSound = 0.03;
constexpr double outsideFurtherWord = 0.05;
constexpr double outsideCommonWord = 0.02;
// How likely an ordinal is after "the", against a name there.
constexpr double articleOrdinal = 0.2;
// How likely a hesitation is before what is said.
constexpr double hesitationBefore = 0.1;

bool isNumber(const QString &phrase)
{
    const QStringList words = phrase.split(QLatin1Char(' '));
    return std::all_of(words.begin(), words.end(), [](const QString &word) {
        return SpeechGrammar::countingWords().contains(word);
    });
}

// How many sounds must be added, dropped or changed to turn one pronunciation
// into the other, each sound a byte.
qsizetype soundsApart(const QByteArray &a, const QByteArray &b)
{
    QVarLengthArray<qsizetype, 32> row(b.size() + 1);
    for (qsizetype j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (qsizetype i = 1; i <= a.size(); ++i) {
        qsizetype diagonal = std::exchange(row[0], i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const qsizetype substituted = diagonal + (a[i - 1] == b[j - 1] ? 0 : 1);
            diagonal = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, substituted});
        }
    }
    return row[b.size()];
}

// A word that says all of another and two sounds or more besides ("be-fore" and
// "four") is told apart by those sounds, however near the two are.
bool holdsWithMore(const QByteArray &word, const QByteArray &part)
{
    return !part.isEmpty() && word.size() >= part.size() + 2 && word.contains(part);
}

} // namespace

SpeechGrammar SpeechGrammar::fromPhrases(const QStringList &contextualStrings)
{
    SpeechGrammar grammar;
    QStringList commands = VoiceCommands::phraseTable().keys();
    commands.sort();
    for (const QString &command : std::as_const(commands))
        appendOnce(grammar.commands, spokenWords(command));
    for (const QString &filler : Normalizer::fillerPhrases())
        appendOnce(grammar.fillers, spokenWords(filler));
    for (const QString &text : contextualStrings) {
        const QString phrase = spokenWords(text);
        if (grammar.commands.contains(phrase) || VoiceCommands::fromPhrase(Normalizer::spokenForm(phrase)))
            appendOnce(grammar.commands, phrase);
        else if (grammar.fillers.contains(phrase))
            continue;
        else
            appendOnce(grammar.phrases, phrase);
    }
    // Ordinals in words, as a speaker says them ("the third desktop").
    QList<std::pair<qint64, QString>> ordinals;
    const auto &table = Normalizer::ordinalsTable();
    for (auto it = table.begin(); it != table.end(); ++it) {
        if (std::all_of(it.key().begin(), it.key().end(), [](QChar c) { return c.isLetter(); }))
            ordinals.append({it.value(), it.key()});
    }
    std::sort(ordinals.begin(), ordinals.end());
    if (!grammar.phrases.isEmpty()) {
        for (const auto &ordinal : std::as_const(ordinals))
            appendOnce(grammar.phrases, ordinal.second);
    }
    for (const QStringList *list : {&grammar.commands, &grammar.fillers, &grammar.phrases}) {
        for (const QString &phrase : *list) {
            for (const QString &word : phrase.split(QLatin1Char(' ')))
                appendOnce(grammar.words, word);
        }
    }
    for (const QString &word : hesitations())
        appendOnce(grammar.words, word);
    return grammar;
}

void SpeechGrammar::dropPhrasesWith(const QStringList &dropped)
{
    if (dropped.isEmpty())
        return;
    const auto keep = [&](QStringList &list) {
        list.removeIf([&](const QString &phrase) {
            const QStringList phraseWords = phrase.split(QLatin1Char(' '));
            return std::any_of(phraseWords.begin(), phraseWords.end(),
                [&](const QString &word) { return dropped.contains(word); });
        });
    };
    keep(phrases);
    keep(commands);
    keep(fillers);
    words.removeIf([&](const QString &word) { return dropped.contains(word); });
}

const QList<std::pair<QString, QString>> &SpeechGrammar::outsideSounds()
{
    // The recogniser's English phones; a dictionary word holds only letters and
    // apostrophes, so these names are never one.
    static const QList<std::pair<QString, QString>> sounds = [] {
        QList<std::pair<QString, QString>> all;
        for (const char *phone : {"AA", "AE", "AH", "AO", "AW", "AY", "B", "CH", "D", "DH", "EH", "ER", "EY", "F", "G",
                 "HH", "IH", "IY", "JH", "K", "L", "M", "N", "NG", "OW", "OY", "P", "R", "S", "SH", "T", "TH", "UH",
                 "UW", "V", "W", "Y", "Z", "ZH"}) {
            const QString name = QString::fromLatin1(phone);
            all.append({QStringLiteral("sound_") + name.toLower(), name});
        }
        return all;
    }();
    return sounds;
}

QString SpeechGrammar::otherWord(const QString &word)
{
    // A dictionary word holds no underscore, so this name is never one.
    return QStringLiteral("other_") + word;
}

bool SpeechGrammar::heardOutside(const QString &hypothesis)
{
    const QStringList words = hypothesis.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return std::any_of(words.begin(), words.end(), [](const QString &word) {
        return word.startsWith(QLatin1String("sound_")) || word.startsWith(QLatin1String("other_"));
    });
}

const QStringList &SpeechGrammar::hesitations()
{
    static const QStringList words{QStringLiteral("um"), QStringLiteral("uh")};
    return words;
}

QString SpeechGrammar::heardPhrase(const QString &hypothesis)
{
    QStringList words = hypothesis.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    while (!words.isEmpty() && hesitations().contains(words.first()))
        words.removeFirst();
    if (words.size() > 1 && words.last() == QLatin1String("please"))
        words.removeLast();
    return words.join(QLatin1Char(' '));
}

QStringList SpeechGrammar::actingWords() const
{
    QStringList filler;
    for (const QString &phrase : fillers)
        filler.append(phrase.split(QLatin1Char(' ')));
    QStringList acting;
    for (const QStringList *list : {&phrases, &commands}) {
        for (const QString &phrase : *list) {
            for (const QString &word : phrase.split(QLatin1Char(' '))) {
                if (!filler.contains(word))
                    appendOnce(acting, word);
            }
        }
    }
    return acting;
}

QStringList SpeechGrammar::othersUnlike(const QList<std::pair<QString, QStringList>> &common,
    const QStringList &heard, const QStringList &acting, qsizetype count) const
{
    // Each sound a byte, so that comparing three thousand words with a vocabulary stays quick.
    QHash<QString, char> codes;
    const auto encoded = [&codes](const QString &pronunciation) {
        QByteArray sounds;
        for (const QString &sound : pronunciation.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            auto code = codes.constFind(sound);
            if (code == codes.constEnd())
                code = codes.insert(sound, static_cast<char>(codes.size() + 1));
            sounds.append(*code);
        }
        return sounds;
    };
    QList<QByteArray> actingSounds;
    for (const QString &pronunciation : acting)
        actingSounds.append(encoded(pronunciation));
    QStringList kept;
    for (const auto &[word, pronunciations] : common) {
        if (kept.size() >= count)
            break;
        if (words.contains(word))
            continue;
        const bool unlike = std::all_of(pronunciations.begin(), pronunciations.end(), [&](const QString &text) {
            const QByteArray sounds = encoded(text);
            return !heard.contains(text) && std::all_of(actingSounds.begin(), actingSounds.end(),
                [&](const QByteArray &known) { return soundsApart(sounds, known) > 2 || holdsWithMore(sounds, known); });
        });
        if (unlike)
            kept.append(word);
    }
    return kept;
}

QStringList SpeechGrammar::numbersNearPhrases() const
{
    QStringList numbers;
    for (qint64 value = 21; value < 100; ++value) {
        const QString number = numberWords(value);
        const qsizetype space = number.indexOf(QLatin1Char(' '));
        if (space > 0 && phrases.contains(number.left(space)) && !phrases.contains(number))
            numbers.append(number);
    }
    for (qint64 unit = 3; unit < 10; ++unit) {
        const QString tens = numberWords(unit * 10);
        if (phrases.contains(numberWords(10 + unit)) && !phrases.contains(tens))
            numbers.append(tens);
    }
    return numbers;
}

QString SpeechGrammar::fsg() const
{
    if (phrases.isEmpty())
        return {};
    QStringList verbs;
    QStringList before;
    QStringList trailing;
    for (const QString &filler : fillers) {
        if (isLeadingVerb(filler))
            verbs.append(filler);
    }
    for (const QString &word : Normalizer::trailingWords()) {
        if (fillers.contains(word))
            trailing.append(word);
    }
    if (fillers.contains(QLatin1String("the")))
        before.append(QStringLiteral("the"));
    before.append(trailing);
    const bool polite = fillers.contains(QLatin1String("please"));

    FsgText fsg;
    const int start = fsg.state();
    const int final = fsg.state();
    QStringList hesitating;
    for (const QString &word : hesitations()) {
        if (words.contains(word))
            hesitating.append(word);
    }
    const double inVocabulary = 1.0 - outsideInsteadOfUtterance;
    // A command, alone or with a trailing word, then [please].
    const int command = fsg.state();
    const QList<int> commandBegun = fsg.phrases(start, command, commands, inVocabulary * 0.3);
    const int commanded = fsg.state();
    fsg.empty(command, commanded, 0.5);
    fsg.phrases(command, commanded, trailing, 0.5);
    fsg.empty(commanded, final, polite ? 0.9 : 1.0);
    if (polite)
        fsg.phrases(commanded, final, {QStringLiteral("please")}, 0.1);
    // [please] [switch to] [the | desktop] name [desktop] [please], or
    // [um | uh] [the | desktop] name [desktop] [please]
    const int politeness = fsg.state();
    fsg.empty(start, politeness, inVocabulary * 0.7 * (polite ? 0.9 : 1.0));
    if (polite)
        fsg.phrases(start, politeness, {QStringLiteral("please")}, inVocabulary * 0.7 * 0.1);
    const int verb = fsg.state();
    fsg.empty(politeness, verb, 0.5);
    const QList<int> verbBegun = fsg.phrases(politeness, verb, verbs, 0.5);
    // A hesitation is heard on top of the phrases' share, not taken from it.
    fsg.phrases(start, verb, hesitating, inVocabulary * 0.7 * hesitationBefore);
    const int name = fsg.state();
    fsg.empty(verb, name, 0.5);
    if (!trailing.isEmpty())
        fsg.phrases(verb, name, trailing, 0.5 * double(trailing.size()) / double(before.size()));
    const int named = fsg.state();
    const int after = fsg.state();
    fsg.phrases(name, named, phrases, 1.0);
    // "the" goes before a name or an ordinal, never a number; an ordinal after it is the
    // less likely, so a word that ends in one's sounds ("be-fore") is not split into them.
    const int articled = fsg.state();
    QStringList ordinals;
    QStringList names;
    for (const QString &phrase : phrases) {
        if (Normalizer::ordinalsTable().contains(phrase))
            ordinals.append(phrase);
        else if (!isNumber(phrase))
            names.append(phrase);
    }
    const bool article = before.contains(QLatin1String("the")) && !(names.isEmpty() && ordinals.isEmpty());
    if (article) {
        fsg.phrases(verb, articled, {QStringLiteral("the")}, 0.5 / double(before.size()));
        const double nameShare = double(names.size()) / (double(names.size()) + double(ordinals.size()) * articleOrdinal);
        fsg.phrases(articled, named, names, nameShare);
        // ... and an ordinal there only with the word after it ("the third desktop").
        const int ordinal = fsg.state();
        fsg.phrases(articled, ordinal, ordinals, 1.0 - nameShare);
        fsg.phrases(ordinal, after, trailing, 1.0);
    }
    fsg.empty(named, after, 0.7);
    fsg.phrases(named, after, trailing, 0.3);
    fsg.empty(after, final, polite ? 0.9 : 1.0);
    if (polite)
        fsg.phrases(after, final, {QStringLiteral("please")}, 0.1);
    // Speech outside the vocabulary: one common word or sound after another. A
    // transition's probability is at most 1, so the first sound's share of the
    // entry rides on the transition into the sounds.
    const int sounded = fsg.state();
    const int spoken = fsg.state();
    const int outside = fsg.state();
    QStringList sounds;
    for (const auto &sound : outsideSounds())
        sounds.append(sound.first);
    const double eachFirstSound = 1.0 / (double(sounds.size()) * outsideEachFurtherSound);
    fsg.empty(start, sounded, outsideInsteadOfUtterance * eachFirstSound);
    fsg.empty(name, sounded, outsideInsteadOfName * eachFirstSound);
    if (article)
        fsg.empty(articled, sounded, outsideInsteadOfName * eachFirstSound);
    // After a command's or a leading verb's first word, as likely as in place of the
    // name: "go away" is not taken for "go right", nor "goodbye" for "go back".
    const QList<int> begun = commandBegun + verbBegun;
    for (const int state : begun)
        fsg.empty(state, sounded, outsideInsteadOfName * eachFirstSound);
    fsg.phrases(sounded, outside, sounds, outsideEachFurtherSound * double(sounds.size()));
    fsg.empty(outside, sounded, 1.0);
    QStringList words;
    for (const QString &word : others)
        words.append(otherWord(word));
    if (!words.isEmpty()) {
        fsg.empty(start, spoken, outsideInsteadOfUtterance);
        fsg.empty(name, spoken, outsideInsteadOfName);
        if (article)
            fsg.empty(articled, spoken, outsideInsteadOfName);
        for (const int state : begun)
            fsg.empty(state, spoken, outsideInsteadOfName);
        fsg.empty(outside, spoken, outsideFurtherWord);
        fsg.phrases(spoken, outside, words, outsideCommonWord * double(words.size()));
    }
    if (!numbersNotHeld.isEmpty()) {
        QStringList numbers;
        for (const QString &number : numbersNotHeld) {
            QStringList spoken;
            for (const QString &word : number.split(QLatin1Char(' ')))
                spoken.append(otherWord(word));
            numbers.append(spoken.join(QLatin1Char(' ')));
        }
        fsg.phrases(name, outside, numbers, double(numbers.size()) / double(phrases.size()));
    }
    fsg.empty(outside, final, 1.0);
    return fsg.text(start, final);
}

} // namespace vorlune
