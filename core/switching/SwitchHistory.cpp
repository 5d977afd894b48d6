/*
 * Maintains a bounded list of desktop keys for each display and converts the whole history to and
 * from JSON. New keys go to the end and old ones leave from the front, so the last element is the
 * newest and the one before it is the desktop to go back to.
 */
#include "core/switching/SwitchHistory.h"

#include "core/spaces/JsonNumbers.h"

#include <QJsonArray>

namespace vorlune {

void SwitchHistory::push(const QString &key, const QString &display)
{
    QStringList list = perDisplay.value(display);
    // Dropping a direct repeat keeps previous() from naming the current desktop: after A, B, B the
    // list is A, B and previous() gives A.
    if (!list.isEmpty() && list.back() == key)
        return;
    list.append(key);
    // A negative capacity keeps nothing, like 0.
    const qsizetype keep = capacity > 0 ? qsizetype(capacity) : 0;
    // With capacity 3 and four keys, 4 - 3 = 1 key goes, the oldest.
    if (list.size() > keep)
        list.remove(0, list.size() - keep);
    perDisplay.insert(display, list);
}

std::optional<QString> SwitchHistory::previous(const QString &display) const
{
    const auto found = perDisplay.constFind(display);
    if (found == perDisplay.constEnd() || found->size() < 2)
        return std::nullopt;
    return found->at(found->size() - 2);
}

std::optional<QString> SwitchHistory::last(const QString &display) const
{
    const auto found = perDisplay.constFind(display);
    if (found == perDisplay.constEnd() || found->isEmpty())
        return std::nullopt;
    return found->back();
}

QJsonObject SwitchHistory::toJson() const
{
    QJsonObject displays;
    for (auto it = perDisplay.constBegin(); it != perDisplay.constEnd(); ++it)
        displays.insert(it.key(), QJsonArray::fromStringList(it.value()));
    return QJsonObject{{"capacity", QJsonValue(capacity)}, {"perDisplay", displays}};
}

// One malformed display or key rejects the whole history. Lists longer than the capacity load
// untrimmed and shrink at the next push that appends.
std::optional<SwitchHistory> SwitchHistory::fromJson(const QJsonObject &json)
{
    const auto capacity = jsonnumbers::integer(json.value("capacity"));
    if (!capacity || !json.value("perDisplay").isObject())
        return std::nullopt;
    SwitchHistory history(*capacity);
    const QJsonObject displays = json.value("perDisplay").toObject();
    for (auto it = displays.constBegin(); it != displays.constEnd(); ++it) {
        if (!it.value().isArray())
            return std::nullopt;
        QStringList keys;
        for (const QJsonValue &key : it.value().toArray()) {
            if (!key.isString())
                return std::nullopt;
            keys.append(key.toString());
        }
        history.perDisplay.insert(it.key(), keys);
    }
    return history;
}

} // namespace vorlune
