/*
 * Runs the checks in sequence and stops at the first that fails, so the caller gets a single
 * reason. The driver is questioned before the provider, and only a full pass yields the display's
 * frame and its Spaces together.
 */
#include "core/switching/OverviewPreflight.h"

namespace vorlune {

std::expected<OverviewPreflight, DesktopOperationFailure>
OverviewPreflight::run(OverviewDriving &driver, const DisplayId &display, SpaceProvider &provider)
{
    using Kind = SpaceReorderError::Kind;
    if (!driver.canSynthesizeInput())
        return std::unexpected(SpaceReorderError(Kind::accessibilityNotTrusted));
    if (driver.mruSpacesEnabled())
        return std::unexpected(SpaceReorderError(Kind::mruSpacesOn));
    if (const std::optional<SwitchError> blocked = driver.blockingReason())
        return std::unexpected(SpaceReorderError::session(*blocked));
    // The run must start from a closed overview, so one already open is refused rather than
    // reused.
    if (driver.isOverviewOpen())
        return std::unexpected(SpaceReorderError(Kind::overviewOpen));
    const std::optional<QRectF> frame = driver.displayFrameForDisplayUuid(display.uuid);
    if (!frame)
        return std::unexpected(SpaceReorderError(Kind::displayNotAttached));
    std::expected<SpaceSnapshot, SpaceKitError> snapshot = provider.snapshot();
    // The provider's own error is passed on, unlike in spaceIdsOnDisplay, which reduces it to
    // none.
    if (!snapshot)
        return std::unexpected(snapshot.error());
    std::optional<DisplaySpaces> spaces = snapshot->displaySpacesForUuid(display.uuid);
    if (!spaces)
        return std::unexpected(SpaceReorderError(Kind::displayNotInSnapshot));
    return OverviewPreflight{*frame, std::move(*spaces)};
}

std::optional<QList<SpaceId>> spaceIdsOnDisplay(SpaceProvider &provider, const DisplayId &display)
{
    const std::expected<SpaceSnapshot, SpaceKitError> snapshot = provider.snapshot();
    if (!snapshot)
        return std::nullopt;
    const std::optional<DisplaySpaces> spaces = snapshot->displaySpacesForUuid(display.uuid);
    if (!spaces)
        return std::nullopt;
    // An empty list therefore means the display was found without Spaces, which callers can tell
    // apart from none.
    QList<SpaceId> ids;
    ids.reserve(spaces->spaces.size());
    for (const Space &space : spaces->spaces)
        ids.append(space.id);
    return ids;
}

} // namespace vorlune
