/*
 * Reads the desktop number out of a thumbnail's title by hand, accepting one optional sign and
 * ASCII digits.
 */
#include "core/switching/SpacesBarButton.h"

#include <limits>

namespace vorlune {

std::optional<int> SpacesBarButton::desktopNumber() const
{
    static const QString prefix = QStringLiteral("Desktop ");
    if (!title.startsWith(prefix))
        return std::nullopt;
    const QStringView rest = QStringView(title).mid(prefix.size());
    qsizetype at = 0;
    bool negative = false;
    if (at < rest.size() && (rest[at] == u'+' || rest[at] == u'-')) {
        negative = rest[at] == u'-';
        ++at;
    }
    if (at == rest.size())
        return std::nullopt;
    // Digits only: no spaces, no other scripts' digits, and no overflow.
    long long value = 0;
    for (; at < rest.size(); ++at) {
        const char16_t c = rest[at].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        // "Desktop 12" goes from 1 to 1 * 10 + 2 = 12.
        value = value * 10 + (c - u'0');
        // One above the int maximum is let through, because 2147483648 is valid once negated; the
        // last range test rejects it when positive. Checking at each digit keeps value from
        // overflowing.
        if (value > qint64(std::numeric_limits<int>::max()) + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        return std::nullopt;
    return int(value);
}

} // namespace vorlune
