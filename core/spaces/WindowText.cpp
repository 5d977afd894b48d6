/*
 * Turns raw bytes into a QString and shortens strings, in both cases moving the cut back to the
 * start of a character it would split.
 */
#include "core/spaces/WindowText.h"

#include <algorithm>

namespace vorlune::windowtext {

QString fromUtf8(const QByteArray &bytes, bool cut)
{
    QByteArray text = bytes;
    if (const qsizetype nul = text.indexOf('\0'); nul >= 0) {
        text.truncate(nul);
        // The text ended at the NUL, not at the read limit, so nothing is trimmed.
        cut = false;
    }
    if (cut) {
        // Back over the continuation bytes at the end to the byte that began their character.
        qsizetype lead = text.size();
        int following = 0;
        while (lead > 0 && following < 3 && (quint8(text[lead - 1]) & 0xC0) == 0x80) {
            --lead;
            ++following;
        }
        if (lead > 0) {
            const quint8 first = quint8(text[lead - 1]);
            const int length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
            // E2 82 has one of the two bytes due after E2, so both go.
            if (following < length - 1)
                text.truncate(lead - 1);
        }
    }
    return QString::fromUtf8(text);
}

QString head(const QString &text, qsizetype length)
{
    if (text.size() <= length)
        return text;
    qsizetype end = std::max<qsizetype>(length, 0);
    // With length 3 and a surrogate pair at indexes 2 and 3, two units stay.
    if (end > 0 && text[end - 1].isHighSurrogate())
        --end;
    return text.left(end);
}

} // namespace vorlune::windowtext
