/*
 * Reads decimal text into 64-bit integers and refuses the whole text at the first bad character or
 * overflow. The public readers deal with the sign and choose the largest allowed magnitude, and
 * readDigits does the rest.
 */
#include "core/spaces/NumberText.h"

#include <limits>

namespace vorlune {

namespace {

std::optional<quint64> readDigits(const QString &text, qsizetype from, quint64 limit)
{
    // Refuses empty text and a lone sign.
    if (from >= text.size())
        return std::nullopt;
    quint64 value = 0;
    for (qsizetype i = from; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const quint64 digit = c - u'0';
        // Tested before multiplying, so the product cannot overflow. With limit
        // 9223372036854775807 and value 922337203685477580, digit 7 passes, while digit 8 lowers
        // the bound to 922337203685477579 and fails.
        if (value > (limit - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

} // namespace

std::optional<quint64> readUnsignedDecimal(const QString &text)
{
    const qsizetype from = text.startsWith(u'+') ? 1 : 0;
    return readDigits(text, from, std::numeric_limits<quint64>::max());
}

std::optional<qint64> readSignedDecimal(const QString &text)
{
    const bool negative = text.startsWith(u'-');
    const qsizetype from = (negative || text.startsWith(u'+')) ? 1 : 0;
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    const auto magnitude = readDigits(text, from, limit);
    if (!magnitude)
        return std::nullopt;
    // Negated as unsigned because the magnitude 9223372036854775808 does not fit a qint64, though
    // its negative does.
    if (negative)
        return qint64(0 - *magnitude);
    return qint64(*magnitude);
}

} // namespace vorlune
