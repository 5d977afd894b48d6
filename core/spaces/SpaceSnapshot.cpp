/*
 * Looks up desktops in a snapshot, converts snapshots to and from JSON, and translates between a
 * desktop and its text key. desktopKey() writes the keys and spaceForDesktopKey() reads them back.
 * Both number full-screen desktops through fullscreenSpacesOwnedBy() and find a display's primary
 * desktop through firstUserSpace(), so a change to one side needs the same change on the other.
 * Reading JSON is all or nothing: one bad desktop rejects the whole snapshot.
 */
#include "core/spaces/SpaceSnapshot.h"

#include "core/spaces/JsonNumbers.h"
#include "core/spaces/NumberText.h"

#include <QJsonArray>

namespace vorlune {

namespace {

template <typename T>
QJsonArray jsonArrayOf(const QList<T> &items)
{
    QJsonArray array;
    for (const T &item : items)
        array.append(item.toJson());
    return array;
}

// Each element read with T::fromJson; absent when any is not an object or not a T.
template <typename T>
std::optional<QList<T>> listFromJson(const QJsonArray &array)
{
    QList<T> items;
    for (const QJsonValue &element : array) {
        const auto item = T::fromJson(element.toObject());
        // toObject() turns any other JSON value into an empty object, so the type is checked as
        // well, in case T accepts an empty object.
        if (!element.isObject() || !item)
            return std::nullopt;
        items.append(*item);
    }
    return items;
}

} // namespace

std::optional<Space> DisplaySpaces::spaceWithId(SpaceId id) const
{
    for (const Space &space : spaces) {
        if (space.id == id)
            return space;
    }
    return std::nullopt;
}

// The index stored in the current desktop, not its position in the list; absent when currentId
// names no desktop of this display.
std::optional<int> DisplaySpaces::currentIndex() const
{
    const auto current = currentSpace();
    return current ? std::optional<int>(current->indexOnDisplay) : std::nullopt;
}

QJsonObject DisplaySpaces::toJson() const
{
    return QJsonObject{{"display", QJsonObject{{"uuid", display.uuid}}},
                       {"spaces", jsonArrayOf(spaces)},
                       {"currentID", QJsonObject{{"raw", jsonnumbers::fromUnsigned(currentId.raw)}}}};
}

// The current id must be a number but need not name a desktop in the list; currentSpace() is then
// absent.
std::optional<DisplaySpaces> DisplaySpaces::fromJson(const QJsonObject &json)
{
    const QJsonValue uuid = json.value("display").toObject().value("uuid");
    const auto current = jsonnumbers::unsignedInteger(json.value("currentID").toObject().value("raw"));
    if (!uuid.isString() || !current || !json.value("spaces").isArray())
        return std::nullopt;
    const auto spaces = listFromJson<Space>(json.value("spaces").toArray());
    if (!spaces)
        return std::nullopt;
    return DisplaySpaces{DisplayId{uuid.toString()}, *spaces, SpaceId{*current}};
}

QList<SpaceOnDisplay> SpaceSnapshot::allSpaces() const
{
    QList<SpaceOnDisplay> result;
    for (const DisplaySpaces &display : displays) {
        for (const Space &space : display.spaces)
            result.append(SpaceOnDisplay{space, display.display});
    }
    return result;
}

bool SpaceSnapshot::isSharedMainDisplay() const
{
    return displays.size() == 1 && displays.front().display.isSharedMain();
}

std::optional<DisplaySpaces> SpaceSnapshot::displaySpacesForUuid(const QString &uuid) const
{
    for (const DisplaySpaces &display : displays) {
        if (display.display.matches(uuid))
            return display;
    }
    return std::nullopt;
}

// When one shared entry stands for the displays, its desktops are the only ones in the snapshot,
// so whichever display is asked for becomes that entry.
DisplayId SpaceSnapshot::effectiveDisplay(const DisplayId &display) const
{
    return isSharedMainDisplay() ? displays.front().display : display;
}

std::optional<SpaceOnDisplay> SpaceSnapshot::spaceWithId(SpaceId id) const
{
    for (const DisplaySpaces &display : displays) {
        for (const Space &space : display.spaces) {
            if (space.id == id)
                return SpaceOnDisplay{space, display.display};
        }
    }
    return std::nullopt;
}

std::optional<SpaceOnDisplay> SpaceSnapshot::spaceWithUuid(const QString &uuid) const
{
    // Desktops without a uuid hold an empty one, so an empty search would match the first of them.
    if (uuid.isEmpty())
        return std::nullopt;
    for (const DisplaySpaces &display : displays) {
        for (const Space &space : display.spaces) {
            if (space.uuid == uuid)
                return SpaceOnDisplay{space, display.display};
        }
    }
    return std::nullopt;
}

// The result follows the order of displays and then of desktops, and the full-screen keys number
// desktops by it. The owner's name matches too, so a key made from a name still finds a desktop
// whose owner has a bundle id.
QList<SpaceOnDisplay> SpaceSnapshot::fullscreenSpacesOwnedBy(const QString &token) const
{
    QList<SpaceOnDisplay> result;
    for (const SpaceOnDisplay &entry : allSpaces()) {
        const auto &owner = entry.space.fullscreenOwner;
        if (entry.space.kind == SpaceKind::fullscreen && owner
            && (owner->ownerKey() == token || owner->name == token))
            result.append(entry);
    }
    return result;
}

namespace {

std::optional<Space> firstUserSpace(const DisplaySpaces &display)
{
    for (const Space &space : display.spaces) {
        if (space.kind == SpaceKind::user)
            return space;
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> SpaceSnapshot::desktopKey(const Space &space, const DisplayId &display) const
{
    if (space.kind != SpaceKind::fullscreen) {
        if (!space.uuid.isEmpty())
            return space.uuid;
        // Without a uuid only the display's first user desktop can be named, by its place; any
        // other gets no key.
        const auto displaySpaces = displaySpacesForUuid(display.uuid);
        if (!displaySpaces)
            return std::nullopt;
        const auto first = firstUserSpace(*displaySpaces);
        if (!first || first->id != space.id)
            return std::nullopt;
        return desktopkey::primaryPrefix + display.uuid;
    }
    if (!space.fullscreenOwner)
        return space.uuid.isEmpty() ? std::nullopt : std::optional<QString>(space.uuid);

    const QString token = space.fullscreenOwner->ownerKey();
    const auto owned = fullscreenSpacesOwnedBy(token);
    // The first desktop of an owner gets the bare token and later ones a number from 2: the second
    // of "editor" has p = 1 and becomes "fullscreen:editor#2". A desktop that is not in this
    // snapshot also ends with the bare token.
    for (qsizetype p = 0; p < owned.size(); ++p) {
        if (owned[p].space.id == space.id) {
            if (p >= 1)
                return desktopkey::fullscreenPrefix + token + u'#' + QString::number(p + 1);
            break;
        }
    }
    return desktopkey::fullscreenPrefix + token;
}

std::optional<SpaceOnDisplay> SpaceSnapshot::spaceForDesktopKey(const QString &key) const
{
    if (key.startsWith(desktopkey::fullscreenPrefix)) {
        const OwnerToken owner = splitOwnerToken(key.mid(desktopkey::fullscreenPrefix.size()));
        const auto owned = fullscreenSpacesOwnedBy(owner.token);
        if (owner.index < owned.size())
            return owned[owner.index];
        return std::nullopt;
    }
    if (key.startsWith(desktopkey::primaryPrefix)) {
        const auto display = displaySpacesForUuid(key.mid(desktopkey::primaryPrefix.size()));
        if (!display)
            return std::nullopt;
        const auto first = firstUserSpace(*display);
        // The primary form stands for a desktop without a uuid. Once the first user desktop has
        // one, desktopKey() names it by that uuid, and the old key finds nothing.
        if (!first || !first->uuid.isEmpty())
            return std::nullopt;
        return SpaceOnDisplay{*first, display->display};
    }
    if (key.startsWith(desktopkey::unkeyedPrefix)) {
        const QString rest = key.mid(desktopkey::unkeyedPrefix.size());
        if (rest.isEmpty())
            return std::nullopt;
        // The number is the window server's id, so this form holds only as long as that id does.
        const auto number = readUnsignedDecimal(rest);
        if (!number)
            return std::nullopt;
        return spaceWithId(SpaceId{*number});
    }
    // A key without a known prefix is a desktop's uuid.
    return spaceWithUuid(key);
}

// Undoes the numbering of desktopKey(): "editor#3" gives "editor" and index 2. Text whose ending
// is not a number of at least 2 stays whole with index 0, so "editor#1" is itself a token.
// Searching for the last # lets the token contain others: "a#b#2" gives "a#b" and index 1.
OwnerToken SpaceSnapshot::splitOwnerToken(const QString &text)
{
    const qsizetype hash = text.lastIndexOf(u'#');
    if (hash < 0)
        return {text, 0};
    const QString tail = text.mid(hash + 1);
    if (tail.isEmpty())
        return {text, 0};
    const auto value = readSignedDecimal(tail);
    if (!value || *value < 2)
        return {text, 0};
    // A count beyond any list still names no desktop; it must not wrap.
    return {text.left(hash), int(std::min<qint64>(*value - 1, std::numeric_limits<int>::max()))};
}

QJsonObject SpaceSnapshot::toJson() const
{
    // Qt::ISODate writes whole seconds, so a time with milliseconds does not compare equal after
    // being read back.
    return QJsonObject{{"displays", jsonArrayOf(displays)}, {"takenAt", takenAt.toUTC().toString(Qt::ISODate)}};
}

std::optional<SpaceSnapshot> SpaceSnapshot::fromJson(const QJsonObject &json)
{
    const QDateTime takenAt = QDateTime::fromString(json.value("takenAt").toString(), Qt::ISODate);
    if (!json.value("displays").isArray() || !takenAt.isValid())
        return std::nullopt;
    const auto displays = listFromJson<DisplaySpaces>(json.value("displays").toArray());
    if (!displays)
        return std::nullopt;
    return SpaceSnapshot{*displays, takenAt};
}

} // namespace vorlune
