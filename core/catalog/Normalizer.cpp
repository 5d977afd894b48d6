/*
 * Reduces what a user typed or said to plain lower-case words, so that it can be compared with
 * names and numbers. clean() drops case and punctuation; spokenForm() builds on it and turns
 * number words into digits, so "Desktop Twenty-One" becomes "desktop 21". stripFillers() removes
 * command words around the target, and integerValue() reads a bare number. stripFillers() compares
 * literally with lower-case phrases and single spaces, so it needs text that has been cleaned. The
 * word tables are built on first use and stay unchanged, which the indexes over them depend on.
 */
#include "core/catalog/Normalizer.h"

#include "core/catalog/UnicodeText.h"

#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>
#include <unordered_map>

namespace vorlune::Normalizer {

namespace {

bool isAsciiLetterOrDigit(char16_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The value of a word made only of ASCII digits, leading zeros allowed.
std::optional<qint64> asciiDigitsValue(QStringView word)
{
    if (word.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (const QChar c : word) {
        const char16_t u = c.unicode();
        if (u < '0' || u > '9')
            return std::nullopt;
        const int digit = u - '0';
        // Tests for overflow before multiplying. The largest value ends in 807: 922337203685477580
        // may still take a 7, but with an 8 the limit drops to 922337203685477579 and the word is
        // refused.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// Shares the characters with the text, so the view must not outlive them.
std::u16string_view viewOf(QStringView text)
{
    return std::u16string_view(text.utf16(), size_t(text.size()));
}

// A second index over a table's words: looked up by a piece of a text without
// copying it, and with a cheaper hash than QString's, since every word of
// every phrase is looked up on each keystroke.
class WordIndex {
public:
    explicit WordIndex(const QHash<QString, qint64> &table)
    {
        for (auto it = table.cbegin(); it != table.cend(); ++it) {
            // The mask below needs these limits: the length serves as a bit number in 32 bits and
            // the first character as a slot among 128. A new table word must be non-empty, begin
            // with ASCII and stay under 32 characters.
            Q_ASSERT(it.key().size() < maxLength && it.key().front().unicode() < 128);
            // "one" sets bit 3 in the slot of 'o'.
            m_lengthsByFirst[it.key().front().unicode()] |= 1u << it.key().size();
            m_values.emplace(viewOf(it.key()), it.value());
        }
    }

    std::optional<qint64> find(QStringView word) const
    {
        // The first three tests keep the array index and the shift in range, so they must stay
        // ahead of the mask. Among the units "on" stops here, as no word on 'o' has length 2.
        if (word.isEmpty() || word.size() >= maxLength || word.front().unicode() >= 128
            || !(m_lengthsByFirst[word.front().unicode()] & (1u << word.size())))
            return std::nullopt;
        // A set bit is only a hint: "ore" has the first letter and length of "one" and is turned
        // down here.
        const auto found = m_values.find(viewOf(word));
        if (found == m_values.end())
            return std::nullopt;
        return found->second;
    }

private:
    // The views point into the keys of the table, which never changes.
    std::unordered_map<std::u16string_view, qint64> m_values;
    // Most words are ruled out by their first character and length alone.
    static constexpr qsizetype maxLength = 32;
    // Must start as zeros: an empty slot means that no table word begins with that character.
    std::array<quint32, 128> m_lengthsByFirst{};
};

// Returns a part of the same text without copying; text made of spaces alone gives an empty view.
QStringView trimmedOfSpaces(QStringView text)
{
    while (!text.isEmpty() && UnicodeText::isHorizontalSpace(text.front().unicode()))
        text = text.sliced(1);
    while (!text.isEmpty() && UnicodeText::isHorizontalSpace(text.back().unicode()))
        text.chop(1);
    return text;
}

} // namespace

// Also holds words that merely sound like a number, such as "to" for 2. Those must be listed in
// homophones() too, or spokenForm() would replace them inside ordinary phrases.
const QHash<QString, qint64> &unitsTable()
{
    static const QHash<QString, qint64> table{
        {QStringLiteral("zero"), 0},      {QStringLiteral("one"), 1},      {QStringLiteral("two"), 2},        {QStringLiteral("three"), 3},
        {QStringLiteral("four"), 4},      {QStringLiteral("five"), 5},     {QStringLiteral("six"), 6},        {QStringLiteral("seven"), 7},
        {QStringLiteral("eight"), 8},     {QStringLiteral("nine"), 9},     {QStringLiteral("ten"), 10},       {QStringLiteral("eleven"), 11},
        {QStringLiteral("twelve"), 12},   {QStringLiteral("thirteen"), 13}, {QStringLiteral("fourteen"), 14}, {QStringLiteral("fifteen"), 15},
        {QStringLiteral("sixteen"), 16},  {QStringLiteral("seventeen"), 17}, {QStringLiteral("eighteen"), 18}, {QStringLiteral("nineteen"), 19},
        {QStringLiteral("twenty"), 20},   {QStringLiteral("to"), 2},       {QStringLiteral("too"), 2},        {QStringLiteral("for"), 4},
        {QStringLiteral("won"), 1},       {QStringLiteral("ate"), 8},
    };
    return table;
}

// The digit forms end at "10th"; "11th" is not found and passes through spokenForm() unchanged.
const QHash<QString, qint64> &ordinalsTable()
{
    static const QHash<QString, qint64> table{
        {QStringLiteral("first"), 1},        {QStringLiteral("second"), 2},      {QStringLiteral("third"), 3},
        {QStringLiteral("fourth"), 4},       {QStringLiteral("fifth"), 5},       {QStringLiteral("sixth"), 6},
        {QStringLiteral("seventh"), 7},      {QStringLiteral("eighth"), 8},      {QStringLiteral("ninth"), 9},
        {QStringLiteral("tenth"), 10},       {QStringLiteral("eleventh"), 11},   {QStringLiteral("twelfth"), 12},
        {QStringLiteral("thirteenth"), 13},  {QStringLiteral("fourteenth"), 14}, {QStringLiteral("fifteenth"), 15},
        {QStringLiteral("sixteenth"), 16},   {QStringLiteral("seventeenth"), 17}, {QStringLiteral("eighteenth"), 18},
        {QStringLiteral("nineteenth"), 19},  {QStringLiteral("twentieth"), 20},  {QStringLiteral("1st"), 1},
        {QStringLiteral("2nd"), 2},          {QStringLiteral("3rd"), 3},         {QStringLiteral("4th"), 4},
        {QStringLiteral("5th"), 5},          {QStringLiteral("6th"), 6},         {QStringLiteral("7th"), 7},
        {QStringLiteral("8th"), 8},          {QStringLiteral("9th"), 9},         {QStringLiteral("10th"), 10},
    };
    return table;
}

// "twenty" is among the units as well, so spokenForm() has to ask this table first to join "twenty
// one" into 21.
const QHash<QString, qint64> &tensTable()
{
    static const QHash<QString, qint64> table{
        {QStringLiteral("twenty"), 20}, {QStringLiteral("thirty"), 30},  {QStringLiteral("forty"), 40},  {QStringLiteral("fifty"), 50},
        {QStringLiteral("sixty"), 60},  {QStringLiteral("seventy"), 70}, {QStringLiteral("eighty"), 80}, {QStringLiteral("ninety"), 90},
    };
    return table;
}

const QSet<QString> &homophones()
{
    static const QSet<QString> words{QStringLiteral("to"), QStringLiteral("too"), QStringLiteral("for"), QStringLiteral("won"), QStringLiteral("ate")};
    return words;
}

const QStringList &fillerPhrases()
{
    static const QStringList phrases = [] {
        QStringList stored{QStringLiteral("take me to"), QStringLiteral("switch over to"), QStringLiteral("switch to"), QStringLiteral("jump to"),
                           QStringLiteral("go to"),      QStringLiteral("move to"),        QStringLiteral("open up"),   QStringLiteral("open"),
                           QStringLiteral("show me"),    QStringLiteral("show"),           QStringLiteral("desktop"),   QStringLiteral("space"),
                           QStringLiteral("screen"),     QStringLiteral("the"),            QStringLiteral("please")};
        // Longer phrases first, so "switch over to" is not cut short by a shorter one.
        std::stable_sort(stored.begin(), stored.end(), [](const QString &a, const QString &b) {
            // The stable sort leaves phrases of equal length as listed. With "open" ahead of "open
            // up", "open up mail" would be left as "up mail".
            return UnicodeText::characterCount(a) > UnicodeText::characterCount(b);
        });
        return stored;
    }();
    return phrases;
}

// These are fillers at the start too, so "desktop work" and "work desktop" both come down to
// "work".
const QStringList &trailingWords()
{
    static const QStringList words{QStringLiteral("desktop"), QStringLiteral("space"), QStringLiteral("screen")};
    return words;
}

// Keeps letters and numbers in lower case and turns a run of anything else into one space:
// "Foo--Bar!" becomes "foo bar ", and the end is trimmed. As `lastWasKept` starts false, nothing
// is written for leading punctuation. ASCII, simple Unicode text and text with composed characters
// take separate loops under the same rule.
QString clean(QStringView text)
{
    QString output;
    bool lastWasKept = false;
    if (UnicodeText::isAscii(text)) {
        // Folding ASCII is lower-casing, done in the same walk.
        output.resize(text.size());
        // At most one character is written for each one read, so the resized buffer is large
        // enough; truncate() then cuts off the unused rest.
        QChar *out = output.data();
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (isAsciiLetterOrDigit(u)) {
                *out++ = QChar(u >= 'A' && u <= 'Z' ? char16_t(u + 32) : u);
                lastWasKept = true;
            } else if (lastWasKept) {
                *out++ = QChar(u' ');
                lastWasKept = false;
            }
        }
        output.truncate(out - output.constData());
    } else {
        // Folding and lower-casing can change the length, so from here on sizes come from the new
        // string, not from the input.
        const QString lower = UnicodeText::fold(text).toLower();
        const QStringView view(lower);
        if (UnicodeText::codePointsAreCharacters(view)) {
            output.resize(view.size());
            QChar *out = output.data();
            for (qsizetype i = 0; i < view.size(); ++i) {
                // A surrogate pair is judged and copied as one unit; a surrogate without its
                // partner counts as a single one.
                const qsizetype width = view[i].isHighSurrogate() && i + 1 < view.size() && view[i + 1].isLowSurrogate() ? 2 : 1;
                if (UnicodeText::isLetterOrNumber(UnicodeText::firstScalar(view.sliced(i, width)))) {
                    *out++ = view[i];
                    if (width == 2)
                        *out++ = view[i + 1];
                    lastWasKept = true;
                } else if (lastWasKept) {
                    *out++ = QChar(u' ');
                    lastWasKept = false;
                }
                // The loop adds the remaining step itself, so a pair moves on by two in total.
                i += width - 1;
            }
            output.truncate(out - output.constData());
        } else {
            output.reserve(lower.size());
            qsizetype start = 0;
            for (const qsizetype end : UnicodeText::characterEnds(view)) {
                const QStringView character = view.sliced(start, end - start);
                start = end;
                // The first code point decides for the whole character, so combining marks stay
                // with their letter instead of splitting the word.
                if (UnicodeText::isLetterOrNumber(UnicodeText::firstScalar(character))) {
                    output.append(character);
                    lastWasKept = true;
                } else if (lastWasKept) {
                    output.append(u' ');
                    lastWasKept = false;
                }
            }
        }
    }
    const QStringView trimmed = trimmedOfSpaces(output);
    // The loops put a separator only after a kept character, so a space to trim can only be at the
    // end, and shortening the string is enough.
    if (trimmed.size() != output.size())
        output.truncate(trimmed.size());
    return output;
}

QString spokenForm(QStringView text)
{
    const QString cleaned = clean(text);
    if (cleaned.isEmpty())
        return cleaned;
    // The words are views into `cleaned`, which must stay unchanged as long as they are in use.
    QVarLengthArray<QStringView, 16> words;
    for (const QStringView word : QStringView(cleaned).tokenize(u' ', Qt::SkipEmptyParts))
        words.append(word);
    const qsizetype n = words.size();
    // Built once and shared by later calls; being static, they are also usable in the lambda below
    // without a capture.
    static const WordIndex units(unitsTable());
    static const WordIndex ordinals(ordinalsTable());
    static const WordIndex tens(tensTable());
    const QSet<QString> &soundAlikes = homophones();

    // Most texts hold no number word: they come back as they are, without a copy.
    const auto isNumberWord = [](QStringView word) {
        return units.find(word) || ordinals.find(word) || tens.find(word);
    };
    if (std::none_of(words.cbegin(), words.cend(), isNumberWord))
        return cleaned;

    QString output;
    output.reserve(cleaned.size());
    const auto push = [&output](QStringView token) {
        if (!output.isEmpty())
            output.append(u' ');
        output.append(token);
    };
    const auto pushValue = [&push](qint64 value) { push(QString::number(value)); };
    // Only asked of words already found among the units, so the slower hash hardly counts.
    const auto isHomophone = [&soundAlikes](QStringView word) {
        // Wraps the word's characters without copying them, which is fine because the string lives
        // just for this lookup.
        return soundAlikes.contains(QString::fromRawData(word.data(), word.size()));
    };

    for (qsizetype i = 0; i < n;) {
        const QStringView word = words[i];
        // Tens come first, because they may take the following word with them.
        if (const auto tensValue = tens.find(word)) {
            if (i + 1 < n) {
                const QStringView next = words[i + 1];
                std::optional<qint64> unit;
                // Only 1 to 9 can join a ten, so "twenty eleven" gives "20 11". Homophones are
                // left out, so "twenty to" gives "20 to" and not 22. An ordinal or a digit works
                // as well: "twenty first" and "twenty 1" both give 21.
                if (const auto v = units.find(next); v && *v >= 1 && *v <= 9 && !isHomophone(next))
                    unit = v;
                else if (const auto o = ordinals.find(next); o && *o >= 1 && *o <= 9)
                    unit = o;
                else if (const auto d = asciiDigitsValue(next); d && *d >= 1 && *d <= 9)
                    unit = d;
                if (unit) {
                    pushValue(*tensValue + *unit);
                    // The unit has been used up in the sum, so both words are skipped.
                    i += 2;
                    continue;
                }
            }
            pushValue(*tensValue);
            ++i;
        } else if (const auto ordinal = ordinals.find(word)) {
            // Ordinals are replaced wherever they stand, so "second floor" becomes "2 floor".
            pushValue(*ordinal);
            ++i;
        } else if (const auto unit = units.find(word)) {
            // A lone "for" is heard as 4, but "for work" keeps its word.
            if (isHomophone(word) && n != 1)
                push(word);
            else
                pushValue(*unit);
            ++i;
        } else {
            // Words written in digits end up here unless a ten before them took them, and keep
            // their form: "07" stays "07".
            push(word);
            ++i;
        }
    }
    return output;
}

QString stripFillers(QStringView input)
{
    QString text = input.toString();
    const QStringList &phrases = fillerPhrases();
    bool changed = true;
    // Goes through the list again after a removal, since it may uncover a phrase that was already
    // tried: in "the desktop work" "desktop" is tried before "the" and goes in the second pass. It
    // ends because each removal shortens the text.
    while (changed) {
        changed = false;
        for (const QString &phrase : phrases) {
            // Nothing but fillers means no target: "open the" loses "open", then equals "the" and
            // gives an empty string.
            if (text == phrase)
                return QString();
            // The space must follow, so that "the" does not cut into "therapy"; the size test
            // comes first to keep the index valid.
            if (text.size() > phrase.size() && text.startsWith(phrase) && text[phrase.size()] == u' ') {
                text.remove(0, phrase.size() + 1);
                changed = true;
            }
        }
    }
    for (const QString &word : trailingWords()) {
        // Needs a space and thus something before the word, so this step cannot empty the text.
        // The words are tried in list order: "work space desktop" loses "desktop" and then
        // "space".
        if (text.size() > word.size() && text.endsWith(word) && text[text.size() - word.size() - 1] == u' ')
            text.chop(word.size() + 1);
    }
    return trimmedOfSpaces(text).toString();
}

// Spaces around the number and leading zeros are accepted, so " 07 " gives 7. A sign, a letter or
// a value too large for qint64 gives nothing.
std::optional<qint64> integerValue(QStringView input)
{
    const QStringView text = trimmedOfSpaces(input);
    if (text.isEmpty())
        return std::nullopt;
    // Digits of other scripts are numbers too, but no desktop is numbered in them.
    return asciiDigitsValue(text);
}

} // namespace vorlune::Normalizer
