/*
 * Maps numbers to desktop kinds and carries desktops and their applications to and from JSON. An
 * optional field is left out when absent. On reading, a field that is present but malformed makes
 * the whole value fail instead of being dropped, and a bad application fails the desktop holding
 * it.
 */
#include "core/spaces/Space.h"

#include "core/spaces/JsonNumbers.h"

namespace vorlune {

// Lenient, unlike spaceKindFromRaw(): a missing or unlisted number still gives a kind, so an
// unfamiliar desktop does not fail the snapshot.
SpaceKind spaceKindFromWindowServerType(std::optional<qint64> type)
{
    if (!type)
        return SpaceKind::unknown;
    switch (*type) {
    case 0: return SpaceKind::user;
    case 2: return SpaceKind::system;
    case 4: return SpaceKind::fullscreen;
    default: return SpaceKind::unknown;
    }
}

// Reads the number that Space::toJson() writes with int(kind), so the two must stay in step. An
// unlisted number gives no value, which makes Space::fromJson() refuse the desktop.
std::optional<SpaceKind> spaceKindFromRaw(qint64 raw)
{
    switch (raw) {
    case -1: return SpaceKind::unknown;
    case 0: return SpaceKind::user;
    case 2: return SpaceKind::system;
    case 4: return SpaceKind::fullscreen;
    default: return std::nullopt;
    }
}

QJsonObject RunningApp::toJson() const
{
    QJsonObject json{{"pid", pid}, {"name", name}};
    if (bundleId)
        json["bundleID"] = *bundleId;
    return json;
}

std::optional<RunningApp> RunningApp::fromJson(const QJsonObject &json)
{
    // The reader gives a qint64, so the range is tested before the cast below, which could
    // otherwise change the value.
    const auto pid = jsonnumbers::integer(json.value("pid"));
    if (!pid || *pid < std::numeric_limits<qint32>::min() || *pid > std::numeric_limits<qint32>::max()
        || !json.value("name").isString())
        return std::nullopt;
    RunningApp app{qint32(*pid), std::nullopt, json.value("name").toString()};
    // A missing bundleID is fine, but one that is present and not text, null included, is refused.
    if (json.contains("bundleID")) {
        if (!json.value("bundleID").isString())
            return std::nullopt;
        app.bundleId = json.value("bundleID").toString();
    }
    return app;
}

// Counts user desktops up to and including this one, so numbering starts at 1 and skips other
// kinds. For user, fullscreen, user, the desktop at index 2 gets 2. The list must be in display
// order, as indexOnDisplay is a position in it.
std::optional<int> Space::desktopNumberAmong(const QList<Space> &spaces) const
{
    if (kind != SpaceKind::user)
        return std::nullopt;
    // Capped at the list's size, so an index past the end counts the whole list.
    const qsizetype take = std::min<qsizetype>(qsizetype(indexOnDisplay) + 1, spaces.size());
    int count = 0;
    for (qsizetype i = 0; i < take; ++i) {
        if (spaces[i].kind == SpaceKind::user)
            ++count;
    }
    return count;
}

QJsonObject Space::toJson() const
{
    // The id may come out as a number or as decimal text, depending on its size, and fromJson()
    // accepts both.
    QJsonObject json{{"id", QJsonObject{{"raw", jsonnumbers::fromUnsigned(id.raw)}}},
                     {"uuid", uuid},
                     {"kind", int(kind)},
                     {"indexOnDisplay", indexOnDisplay}};
    if (managedId)
        json["managedID"] = *managedId;
    if (fullscreenOwner)
        json["fullscreenOwner"] = fullscreenOwner->toJson();
    return json;
}

std::optional<Space> Space::fromJson(const QJsonObject &json)
{
    // An id that is missing or not an object turns into an empty object, whose absent "raw" gives
    // no number, so the test below refuses it.
    const auto raw = jsonnumbers::unsignedInteger(json.value("id").toObject().value("raw"));
    const auto kindRaw = jsonnumbers::integer(json.value("kind"));
    const auto index = jsonnumbers::integer(json.value("indexOnDisplay"));
    if (!raw || !kindRaw || !index || !json.value("uuid").isString() || *index < 0
        || *index > std::numeric_limits<int>::max())
        return std::nullopt;
    const auto kind = spaceKindFromRaw(*kindRaw);
    if (!kind)
        return std::nullopt;
    Space space{SpaceId{*raw}, json.value("uuid").toString(), *kind, int(*index), std::nullopt, std::nullopt};
    if (json.contains("managedID")) {
        space.managedId = jsonnumbers::integer(json.value("managedID"));
        if (!space.managedId)
            return std::nullopt;
    }
    if (json.contains("fullscreenOwner")) {
        // A value that is not an object reads as an empty one, which lacks a pid and is therefore
        // refused.
        space.fullscreenOwner = RunningApp::fromJson(json.value("fullscreenOwner").toObject());
        if (!space.fullscreenOwner)
            return std::nullopt;
    }
    return space;
}

} // namespace vorlune
