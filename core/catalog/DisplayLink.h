#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace vorlune {

// Link ids and link keys: the one key that the two desktops of a link group share.
namespace DisplayLink {

inline const QString prefix = QStringLiteral("link:");

// Eight upper-case hexadecimal digits of a fresh random UUID.
QString newId();
QString keyForId(const QString &id);
bool isLinkKey(const QString &key);
std::optional<QString> idFromKey(const QString &key);
// Display UUIDs compare ignoring case.
bool isSameDisplay(const QString &a, const QString &b);

} // namespace DisplayLink

// The first item on the given display (compared ignoring case) moved to the
// front, so a linked switch starts where the user is looking.
template <typename T, typename DisplayOf>
QList<T> movedToFront(QList<T> items, DisplayOf displayUuidOf, const std::optional<QString> &display)
{
    if (!display)
        return items;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (QString(displayUuidOf(items[i])).compare(*display, Qt::CaseInsensitive) == 0) {
            items.move(i, 0);
            break;
        }
    }
    return items;
}

} // namespace vorlune
