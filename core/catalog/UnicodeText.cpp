#include "core/catalog/UnicodeText.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include <memory>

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

bool isAscii(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

QString fold(QStringView text)
{
    if (isAscii(text)) {
        QString result(text.size(), Qt::Uninitialized);
        QChar *out = result.data();
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            *out++ = QChar(u >= 'A' && u <= 'Z' ? char16_t(u + 32) : u);
        }
        return result;
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2 *nfkd = icu::Normalizer2::getNFKDInstance(status);
    const icu::Normalizer2 *nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status))
        return text.toString().toCaseFolded();
    icu::UnicodeString folded = nfkd->normalize(aliasOf(text), status);
    folded.foldCase(U_FOLD_CASE_DEFAULT);
    // Case folding can bring back composed letters and their marks.
    folded = nfkd->normalize(folded, status);
    folded = nfc->normalize(withoutNonspacingMarks(folded), status);
    if (U_FAILURE(status))
        return text.toString().toCaseFolded();
    return toQString(folded);
}

QString canonical(QStringView text)
{
    if (isAscii(text))
        return text.toString();
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2 *nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status))
        return text.toString();
    const icu::UnicodeString result = nfc->normalize(aliasOf(text), status);
    return U_FAILURE(status) ? text.toString() : toQString(result);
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
