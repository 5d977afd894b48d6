/*
 * Converts between colour texts and components from 0 to 1. Reading trims the text, checks its
 * length, parses it as one number and splits that into three bytes; a failure at any step gives no
 * colour. Writing clamps and rounds each component back to a byte, and leaves alpha out.
 */
#include "core/common/HexColor.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>

namespace vorlune {

namespace {

int graphemeCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

std::optional<int> hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return std::nullopt;
}

// The standard integer reader's rule: one optional sign, then digits. A minus
// sign is accepted only when the value that follows is zero.
std::optional<quint32> readHex32(const QString &text)
{
    qsizetype i = 0;
    bool negative = false;
    if (!text.isEmpty() && (text[0] == u'+' || text[0] == u'-')) {
        negative = text[0] == u'-';
        i = 1;
    }
    if (i >= text.size())
        return std::nullopt;
    quint64 value = 0;
    for (; i < text.size(); ++i) {
        const auto digit = hexDigit(text[i]);
        if (!digit)
            return std::nullopt;
        value = value * 16 + quint64(*digit);
        // Checked after each digit, so the value before a step fits 32 bits and the multiplication
        // cannot wrap the 64-bit total.
        if (value > 0xFFFFFFFFull)
            return std::nullopt;
    }
    if (negative && value != 0)
        return std::nullopt;
    return quint32(value);
}

// Out-of-range components are clamped, and 0.5 gives 127.5, which rounds to 128.
int toByte(double component)
{
    const double scaled = std::round(std::clamp(component, 0.0, 1.0) * 255.0);
    return int(scaled);
}

} // namespace

std::optional<RgbColor> RgbColor::fromHex(QStringView text)
{
    QString rest = text.toString().trimmed();
    if (rest.startsWith(u'#'))
        rest.remove(0, 1);
    if (rest.isEmpty() || rest.size() != 6 || graphemeCount(rest) != 6)
        return std::nullopt;
    const auto value = readHex32(rest);
    if (!value)
        return std::nullopt;
    // "#FF8000" reads as 0xFF8000, giving red 1.0, green 128 / 255 (about 0.502) and blue 0.
    return RgbColor{((*value >> 16) & 0xFF) / 255.0, ((*value >> 8) & 0xFF) / 255.0,
                    (*value & 0xFF) / 255.0, 1.0};
}

QString RgbColor::hexString() const
{
    // One component that is not finite turns the whole colour black; NaN would pass through the
    // clamp and has no defined conversion to int.
    if (!std::isfinite(red) || !std::isfinite(green) || !std::isfinite(blue))
        return QStringLiteral("#000000");
    return QString::asprintf("#%02X%02X%02X", toByte(red), toByte(green), toByte(blue));
}

} // namespace vorlune
