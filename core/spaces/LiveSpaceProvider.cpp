/*
 * Reads desktops from the window manager, parses them into a snapshot and, if asked, adds the
 * application of each full-screen desktop. A successful snapshot() also records whether the shared
 * main display was its only one. focusDisplay() and cursorDisplay() depend on that record: before
 * the first successful snapshot they give the identifiers as read, and a failed one leaves the
 * record as it was.
 */
#include "core/spaces/LiveSpaceProvider.h"

#include "core/spaces/FullscreenOwnerResolver.h"
#include "core/spaces/SnapshotParser.h"

namespace vorlune {

LiveSpaceProvider::LiveSpaceProvider(EwmhSupport &api, DisplayHelpers &displays, bool resolvesFullscreenOwners)
    : resolvesFullscreenOwners(resolvesFullscreenOwners), m_api(api), m_displays(displays)
{
}

std::expected<SpaceSnapshot, SpaceKitError> LiveSpaceProvider::snapshot()
{
    const auto displays = m_api.desktopsByDisplay();
    if (!displays)
        return std::unexpected(displays.error());
    auto parsed = SnapshotParser::parse(*displays, clock->wallNow());
    if (!parsed)
        return std::unexpected(parsed.error());
    SpaceSnapshot result = resolvesFullscreenOwners ? attachingFullscreenOwners(*parsed) : *parsed;
    const bool shared = result.displays.size() == 1 && result.displays.front().display.uuid == DisplayId::mainUuid;
    {
        // The lock covers the assignment alone, so the window manager is read without holding it.
        std::lock_guard guard(m_lock);
        m_sharedMain = shared;
    }
    return result;
}

bool LiveSpaceProvider::sharedMain() const
{
    std::lock_guard guard(m_lock);
    return m_sharedMain;
}

std::optional<DisplayId> LiveSpaceProvider::focusDisplay()
{
    const auto identifier = m_api.activeDisplayIdentifier();
    if (!identifier)
        return std::nullopt;
    // In shared mode the snapshot lists one display under the main identifier, so a display's own
    // identifier might match nothing there.
    return sharedMain() ? DisplayId::main() : DisplayId{*identifier};
}

std::optional<DisplayId> LiveSpaceProvider::cursorDisplay()
{
    const auto uuid = m_displays.cursorDisplayUuid();
    if (!uuid)
        return std::nullopt;
    return sharedMain() ? DisplayId::main() : DisplayId{*uuid};
}

std::optional<QString> LiveSpaceProvider::displayNameForDisplayUuid(const QString &uuid)
{
    return m_displays.displayNameForUuid(uuid);
}

SpaceSnapshot LiveSpaceProvider::attachingFullscreenOwners(const SpaceSnapshot &snapshot)
{
    QSet<quint64> fullscreen;
    for (const SpaceOnDisplay &entry : snapshot.allSpaces()) {
        if (entry.space.kind == SpaceKind::fullscreen)
            fullscreen.insert(entry.space.id.raw);
    }
    // With no full-screen desktop there is nothing to look up, so the resolver is not called.
    if (fullscreen.isEmpty())
        return snapshot;
    const auto owners = FullscreenOwnerResolver::ownersOfSpaces(m_api, fullscreen);
    if (owners.empty())
        return snapshot;
    SpaceSnapshot result = snapshot;
    for (DisplaySpaces &display : result.displays) {
        for (Space &space : display.spaces) {
            if (space.kind != SpaceKind::fullscreen)
                continue;
            const auto owner = owners.find(space.id.raw);
            // Once some owner was found, a full-screen desktop missing from the map has its owner
            // cleared. An entirely empty map returned earlier, leaving the snapshot as it came.
            space.fullscreenOwner = owner == owners.end() ? std::nullopt : std::optional<RunningApp>(owner->second);
        }
    }
    return result;
}

} // namespace vorlune
