#include "core/voice/SpeechGrammar.h"

namespace vorlune {

namespace {

QString numberWords(qint64 value)
{
    static const char *const units[] = {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine",
        "ten", "eleven", "twelve", "thirteen", "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
    static const char *const tens[]
        = {"", "", "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"};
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

SpeechGrammar SpeechGrammar::fromPhrases(const QStringList &contextualStrings)
{
    SpeechGrammar grammar;
    for (const QString &text : contextualStrings) {
        const QString phrase = spokenWords(text);
        if (phrase.isEmpty() || grammar.phrases.contains(phrase))
            continue;
        grammar.phrases.append(phrase);
        for (const QString &word : phrase.split(QLatin1Char(' '))) {
            if (!grammar.words.contains(word))
                grammar.words.append(word);
        }
    }
    return grammar;
}

QString SpeechGrammar::jsgf() const
{
    if (phrases.isEmpty())
        return {};
    return QStringLiteral("#JSGF V1.0;\ngrammar vorlune;\n<phrase> = ") + phrases.join(QStringLiteral(" | "))
        + QStringLiteral(";\npublic <utterance> = <phrase> [ <phrase> ];\n");
}

} // namespace vorlune
