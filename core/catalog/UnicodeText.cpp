#include "core/catalog/UnicodeText.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include <QHash>

#include <memory>
#include <vector>

namespace vorlune::UnicodeText {

namespace {

icu::UnicodeString aliasOf(QStringView text)
{
    // A read-only alias: ICU copies on write, so the QString is never touched.
    return icu::UnicodeString(false, reinterpret_cast<const char16_t *>(text.utf16()),
                              static_cast<int32_t>(text.size()));
}

QString toQString(const icu::UnicodeString &text)
{
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

icu::UnicodeString withoutNonspacingMarks(const icu::UnicodeString &text)
{
    icu::UnicodeString result;
    const int32_t length = text.length();
    for (int32_t i = 0; i < length;) {
        const UChar32 c = text.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK)
            result.append(c);
        i += U16_LENGTH(c);
    }
    return result;
}

// Each thread keeps its own iterator: making one from the rules costs far more
// than a match.
icu::BreakIterator *characterIterator()
{
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status))
            made.reset();
        return made;
    }();
    return iterator.get();
}

} // namespace

QString trimmedOfBlanks(const QString &text)
{
    const auto isBlank = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

bool isAscii(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

QString foldWholeText(QStringView text)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2 *nfkd = icu::Normalizer2::getNFKDInstance(status);
    const icu::Normalizer2 *nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status))
        return text.toString().toCaseFolded();
    const icu::UnicodeString source = aliasOf(text);
    // Most names need no decomposition at all; the quick check is far cheaper than a pass.
    const icu::UnicodeString decomposed = nfkd->spanQuickCheckYes(source, status) == source.length()
        ? source
        : nfkd->normalize(source, status);

    QVarLengthArray<char16_t, 128> unmarked;
    const char16_t *units = decomposed.getBuffer();
    const int32_t length = decomposed.length();
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 c;
        U16_NEXT(units, i, length, c);
        if (u_charType(c) != U_NON_SPACING_MARK)
            unmarked.append(units + start, i - start);
    }
    // Full case folding makes at most three units of one.
    QVarLengthArray<char16_t, 128> foldedUnits(unmarked.size() * 3 + 1);
    const int32_t foldedLength = u_strFoldCase(foldedUnits.data(), int32_t(foldedUnits.size()), unmarked.constData(),
                                               int32_t(unmarked.size()), U_FOLD_CASE_DEFAULT, &status);
    if (U_FAILURE(status))
        return text.toString().toCaseFolded();
    icu::UnicodeString folded(false, foldedUnits.constData(), foldedLength);
    // Case folding can bring back composed letters and their marks.
    if (nfkd->spanQuickCheckYes(folded, status) != foldedLength)
        folded = withoutNonspacingMarks(nfkd->normalize(folded, status));
    if (nfc->spanQuickCheckYes(folded, status) != folded.length())
        folded = nfc->normalize(folded, status);
    if (U_FAILURE(status))
        return text.toString().toCaseFolded();
    return toQString(folded);
}

namespace {

// What one code point folds to, learnt from ICU the first time it is met.
// Name matching folds every phrase of every desktop on each keystroke, and a
// text whose code points neither compose nor reorder with their neighbours
// folds to the concatenation of what each one folds to.
class FoldMemo {
public:
    // Whether every code point of the text folds on its own; the folded text is appended.
    bool appendFolded(char32_t c, QString &out)
    {
        Slot slot = c < 0x10000 ? bmpSlot(c) : m_astral.value(c);
        if (slot.state == State::unknown) {
            slot = learn(c);
            if (c < 0x10000)
                m_bmp[c] = slot;
            else
                m_astral.insert(c, slot);
        }
        if (slot.state == State::withNeighbours)
            return false;
        out.append(QStringView(m_pool).sliced(slot.offset, slot.length));
        return true;
    }

private:
    enum class State : quint8 { unknown, alone, withNeighbours };
    struct Slot {
        quint32 offset = 0;
        quint16 length = 0;
        State state = State::unknown;
    };

    Slot bmpSlot(char32_t c)
    {
        if (m_bmp.empty())
            m_bmp.resize(0x10000);
        return m_bmp[c];
    }

    Slot learn(char32_t c)
    {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2 *nfkd = icu::Normalizer2::getNFKDInstance(status);
        const icu::Normalizer2 *nfc = icu::Normalizer2::getNFCInstance(status);
        if (U_FAILURE(status))
            return Slot{0, 0, State::withNeighbours};
        const QString single = c < 0x10000 ? QString(QChar(char16_t(c))) : QString::fromUcs4(&c, 1);
        // Marks that survive decomposition would be reordered across code points.
        const icu::UnicodeString decomposed = nfkd->normalize(aliasOf(single), status);
        for (int32_t i = 0; i < decomposed.length();) {
            const UChar32 d = decomposed.char32At(i);
            i += U16_LENGTH(d);
            if (u_charType(d) != U_NON_SPACING_MARK && u_getCombiningClass(d) != 0)
                return Slot{0, 0, State::withNeighbours};
        }
        const QString folded = foldWholeText(single);
        // A result that can compose with what stands before it (Hangul jamo,
        // some vowel signs) must be folded together with its neighbours.
        for (qsizetype i = 0; i < folded.size(); ++i) {
            const char32_t f = firstScalar(QStringView(folded).sliced(i));
            if (f > 0xFFFF)
                ++i;
            if (!nfc->hasBoundaryBefore(static_cast<UChar32>(f)))
                return Slot{0, 0, State::withNeighbours};
        }
        if (U_FAILURE(status) || folded.size() > 0xFFFF)
            return Slot{0, 0, State::withNeighbours};
        const Slot slot{quint32(m_pool.size()), quint16(folded.size()), State::alone};
        m_pool.append(folded);
        return slot;
    }

    std::vector<Slot> m_bmp;
    QHash<char32_t, Slot> m_astral;
    QString m_pool;
};

} // namespace

QString fold(QStringView text)
{
    const qsizetype length = text.size();
    QString result;
    result.reserve(length);
    if (isAscii(text)) {
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            result.append(QChar(u >= 'A' && u <= 'Z' ? char16_t(u + 32) : u));
        }
        return result;
    }
    thread_local FoldMemo memo;
    for (qsizetype i = 0; i < length; ++i) {
        char32_t c = text[i].unicode();
        if (c < 0x80) {
            result.append(QChar(c >= 'A' && c <= 'Z' ? char16_t(c + 32) : char16_t(c)));
            continue;
        }
        if (text[i].isHighSurrogate() && i + 1 < length && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        if (!memo.appendFolded(c, result))
            return foldWholeText(text);
    }
    return result;
}

QString canonical(QStringView text)
{
    if (isAscii(text))
        return text.toString();
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2 *nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status))
        return text.toString();
    const icu::UnicodeString source = aliasOf(text);
    if (nfc->isNormalized(source, status) && U_SUCCESS(status))
        return text.toString();
    status = U_ZERO_ERROR;
    const icu::UnicodeString result = nfc->normalize(source, status);
    return U_FAILURE(status) ? text.toString() : toQString(result);
}

bool isCanonical(QStringView text)
{
    if (isAscii(text))
        return true;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2 *nfc = icu::Normalizer2::getNFCInstance(status);
    return U_SUCCESS(status) && nfc->isNormalized(aliasOf(text), status) && U_SUCCESS(status);
}

bool codePointsAreCharacters(QStringView text)
{
    const qsizetype length = text.size();
    for (qsizetype i = 0; i < length; ++i) {
        char32_t c = text[i].unicode();
        if (c < 0x80) {
            if (c == u'\r')
                return false;
            continue;
        }
        if (text[i].isHighSurrogate() && i + 1 < length && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        const int breakKind = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_GRAPHEME_CLUSTER_BREAK);
        if (breakKind != U_GCB_OTHER && breakKind != U_GCB_CONTROL && breakKind != U_GCB_LF)
            return false;
    }
    return true;
}

Boundaries characterEnds(QStringView text)
{
    Boundaries ends;
    const qsizetype length = text.size();
    if (length == 0)
        return ends;
    if (isAscii(text)) {
        for (qsizetype i = 0; i < length; ++i) {
            if (text[i] == u'\r' && i + 1 < length && text[i + 1] == u'\n')
                continue;
            ends.append(i + 1);
        }
        return ends;
    }
    // Where no code point joins its neighbours, each one is a character, and
    // the rule-based iterator, the costly part, is not needed.
    if (codePointsAreCharacters(text)) {
        for (qsizetype i = 0; i < length; ++i) {
            if (text[i].isHighSurrogate() && i + 1 < length && text[i + 1].isLowSurrogate())
                ++i;
            ends.append(i + 1);
        }
        return ends;
    }
    icu::BreakIterator *iterator = characterIterator();
    UErrorCode status = U_ZERO_ERROR;
    UText *utext = utext_openUChars(nullptr, reinterpret_cast<const char16_t *>(text.utf16()),
                                    static_cast<int64_t>(length), &status);
    if (iterator && U_SUCCESS(status))
        iterator->setText(utext, status);
    if (!iterator || U_FAILURE(status)) {
        // Without ICU's rules every code point stands alone.
        utext_close(utext);
        for (qsizetype i = 0; i < length; ++i) {
            if (text[i].isHighSurrogate() && i + 1 < length && text[i + 1].isLowSurrogate())
                ++i;
            ends.append(i + 1);
        }
        return ends;
    }
    for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE; end = iterator->next())
        ends.append(end);
    // The iterator must not keep pointing into a text that is about to go away.
    static const icu::UnicodeString nothing;
    iterator->setText(nothing);
    utext_close(utext);
    return ends;
}

qsizetype characterCount(QStringView text)
{
    return characterEnds(text).size();
}

char32_t firstScalar(QStringView text)
{
    if (text.isEmpty())
        return 0;
    const char16_t first = text[0].unicode();
    if (QChar::isHighSurrogate(first) && text.size() > 1 && text[1].isLowSurrogate())
        return QChar::surrogateToUcs4(first, text[1].unicode());
    return first;
}

bool isAlphabetic(char32_t scalar)
{
    return u_hasBinaryProperty(static_cast<UChar32>(scalar), UCHAR_ALPHABETIC);
}

bool isLetterOrNumber(char32_t scalar)
{
    // Every letter is alphabetic and every Nd, Nl and No character has a
    // numeric type; only the other categories need the slower property look-ups.
    const int8_t type = u_charType(static_cast<UChar32>(scalar));
    if (type >= U_UPPERCASE_LETTER && type <= U_OTHER_LETTER)
        return true;
    if (type >= U_DECIMAL_DIGIT_NUMBER && type <= U_OTHER_NUMBER)
        return true;
    if (type == U_SPACE_SEPARATOR || type == U_CONTROL_CHAR || type == U_UNASSIGNED)
        return false;
    return isAlphabetic(scalar) || hasNumericType(scalar);
}

bool hasNumericType(char32_t scalar)
{
    return u_getIntPropertyValue(static_cast<UChar32>(scalar), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isHorizontalSpace(char32_t scalar)
{
    return scalar == U'\t' || u_charType(static_cast<UChar32>(scalar)) == U_SPACE_SEPARATOR;
}

bool isWhiteSpace(char32_t scalar)
{
    if ((scalar >= 0x09 && scalar <= 0x0D) || scalar == 0x85)
        return true;
    const int8_t type = u_charType(static_cast<UChar32>(scalar));
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

} // namespace vorlune::UnicodeText
