/*
 * Recognises names made of a fixed text around a desktop's place number, and builds such names for
 * other places. DesktopNumbering::among runs of over a whole list and picks the commonest pattern,
 * which nameAt then turns back into a name.
 */
#include "core/spaces/DesktopNumbering.h"

#include <algorithm>

namespace vorlune {

namespace {

bool hasDigit(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit(); });
}

} // namespace

std::optional<DesktopNumbering> DesktopNumbering::of(const QString &name, int place)
{
    if (place < 0)
        return std::nullopt;
    const QString number = QString::number(place + 1);
    const qsizetype at = name.indexOf(number);
    if (at < 0)
        return std::nullopt;
    // At place 2, "Workspace 3" splits into "Workspace " and an empty suffix. At place 0, "Desktop
    // 12" is refused, because the match on "1" leaves the digit 2 in the suffix.
    DesktopNumbering numbering{name.left(at), name.mid(at + number.size())};
    if (hasDigit(numbering.prefix) || hasDigit(numbering.suffix))
        return std::nullopt;
    return numbering;
}

std::optional<DesktopNumbering> DesktopNumbering::among(const QStringList &names)
{
    QList<DesktopNumbering> found;
    QList<int> counts;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const auto numbering = of(names[i], int(i));
        if (!numbering)
            continue;
        // found and counts run in parallel, so the index of a pattern is also the index of its
        // count.
        const qsizetype known = found.indexOf(*numbering);
        if (known < 0) {
            found.append(*numbering);
            counts.append(1);
        } else {
            ++counts[known];
        }
    }
    // On a tie the pattern met first wins. "desktop 1", "Mail", "desktop 3" yields "desktop " with
    // a count of two.
    const auto most = std::max_element(counts.cbegin(), counts.cend());
    if (most == counts.cend() || (*most < 2 && names.size() > 1))
        return std::nullopt;
    return found[most - counts.cbegin()];
}

QString DesktopNumbering::nameAt(int place) const
{
    return prefix + QString::number(place + 1) + suffix;
}

} // namespace vorlune
