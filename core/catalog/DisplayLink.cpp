/*
 * Makes link ids, converts them to and from prefixed keys, and compares display UUIDs.
 */
#include "core/catalog/DisplayLink.h"

#include <QUuid>

namespace vorlune::DisplayLink {

QString newId()
{
    // The first hyphen of a UUID's text comes after eight digits, so the cut holds digits only.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toUpper();
}

QString keyForId(const QString &id)
{
    return prefix + id;
}

bool isLinkKey(const QString &key)
{
    return key.startsWith(prefix, Qt::CaseSensitive);
}

std::optional<QString> idFromKey(const QString &key)
{
    if (!isLinkKey(key))
        return std::nullopt;
    return key.mid(prefix.size());
}

bool isSameDisplay(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace vorlune::DisplayLink
