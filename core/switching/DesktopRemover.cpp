/*
 * Refuses a whole request before the overview opens if an id is missing, is not an ordinary
 * desktop, or if no ordinary desktop would be left. It then opens the session and takes the ids in
 * order: request the removal, pause, read the provider again. The loop ends at the first id that
 * fails, and the session is closed and the pointer put back either way. A final reading, not the
 * loop's own record, decides which ids count as removed.
 */
#include "core/switching/DesktopRemover.h"

#include "core/switching/OverviewPreflight.h"
#include "core/switching/OverviewTexts.h"
#include "core/switching/OverviewTiming.h"

namespace vorlune {

namespace text = overviewtext;

// The session is built from m_driver because the parameter is already moved from; this relies on
// m_driver being declared before m_session.
DesktopRemover::DesktopRemover(std::shared_ptr<OverviewDriving> driver)
    : m_driver(std::move(driver)), m_session(m_driver)
{
}

AsyncTask<std::expected<RemoveOutcome, DesktopOperationFailure>>
DesktopRemover::removeDesktop(SpaceId id, DisplayId display, SpaceProvider &provider)
{
    AsyncTask<std::expected<RemoveOutcome, DesktopOperationFailure>> run =
        removeDesktops(QList<SpaceId>{id}, std::move(display), provider);
    co_return co_await run;
}

AsyncTask<std::expected<RemoveOutcome, DesktopOperationFailure>>
DesktopRemover::removeDesktops(QList<SpaceId> ids, DisplayId display, SpaceProvider &provider)
{
    std::expected<OverviewPreflight, DesktopOperationFailure> preflight =
        OverviewPreflight::run(*m_driver, display, provider);
    if (!preflight)
        co_return std::unexpected(preflight.error());
    const QRectF frame = preflight->displayFrame;
    const DisplaySpaces &spaces = preflight->spaces;

    QList<SpaceId> requested;
    for (SpaceId id : ids) {
        if (!requested.contains(id))
            requested.append(id);
    }
    for (SpaceId id : requested) {
        const std::optional<Space> space = spaces.spaceWithId(id);
        if (!space)
            co_return std::unexpected(DesktopRemoveError(DesktopRemoveError::Kind::notOnDisplay));
        if (space->kind != SpaceKind::user)
            co_return std::unexpected(DesktopRemoveError(DesktopRemoveError::Kind::notAUserDesktop));
    }
    qsizetype remaining = 0;
    for (const Space &space : spaces.spaces) {
        if (space.kind == SpaceKind::user && !requested.contains(space.id))
            ++remaining;
    }
    // keepsDesktop has not been asked yet, so a desktop it would spare still counts as going. An
    // empty request passes here if the display has an ordinary desktop, and ends below with an
    // empty outcome.
    if (remaining == 0)
        co_return std::unexpected(DesktopRemoveError(DesktopRemoveError::Kind::lastOnDisplay));
    if (requested.isEmpty())
        co_return RemoveOutcome{};

    const QPointF savedPointer = m_driver->pointerLocation();
    // The session is a member, so it cannot outlive the remover it reports to.
    m_session.onProgress = [this](const QString &progress) {
        if (onProgress)
            onProgress(progress);
    };

    const std::expected<void, SpaceReorderError> opened =
        co_await m_session.openOnDisplayFrame(frame, int(spaces.spaces.size()));
    if (!opened) {
        m_driver->warpPointerTo(savedPointer);
        co_return std::unexpected(opened.error());
    }

    QList<SpaceId> recorded;
    QList<SpaceId> kept;
    std::optional<QString> loopReason;
    const qsizetype count = requested.size();
    for (qsizetype k = 1; k <= count; ++k) {
        const SpaceId id = requested[k - 1];
        // A kept desktop still uses up its place in the count: with three ids and the first kept,
        // the next progress text is made from 2 and 3.
        if (keepsDesktop && keepsDesktop(id)) {
            kept.append(id);
            continue;
        }
        if (onProgress)
            onProgress(count == 1 ? text::removingOne : text::removingCounted(k, count));
        loopReason = removeOne(frame, id, display, provider);
        if (loopReason)
            break;
        co_await m_driver->pauseSeconds(OverviewTiming::verifySettle);
        const std::optional<QList<SpaceId>> after = spaceIdsOnDisplay(provider, display);
        // A failed reading counts as not removed, so the loop never goes on from a state it could
        // not confirm.
        if (!after || after->contains(id)) {
            loopReason = text::didNotRemove;
            break;
        }
        recorded.append(id);
    }

    co_await m_session.close();
    m_driver->warpPointerTo(savedPointer);

    // The last word is the window manager's: a removal the loop could not confirm
    // may still have happened.
    const std::optional<QList<SpaceId>> finalIds = spaceIdsOnDisplay(provider, display);
    if (!finalIds)
        co_return RemoveOutcome{recorded, loopReason, kept};
    RemoveOutcome outcome;
    outcome.keptIds = kept;
    for (SpaceId id : requested) {
        if (!finalIds->contains(id))
            outcome.removedIds.append(id);
    }
    // With three requested, one kept and one gone, 1 + 1 is not 3 and a reason is given. If the
    // last reading shows the rest gone after all, the loop's reason is dropped.
    if (outcome.removedIds.size() + kept.size() != requested.size())
        outcome.stoppedBecause = loopReason ? *loopReason : text::didNotRemove;
    co_return outcome;
}

std::optional<QString> DesktopRemover::removeOne(const QRectF &displayFrame, SpaceId id, const DisplayId &display,
                                                 SpaceProvider &provider)
{
    // Read afresh for every desktop, since an earlier removal shifts the positions and numbers of
    // those after it.
    const std::expected<SpaceSnapshot, SpaceKitError> snapshot = provider.snapshot();
    if (!snapshot)
        return text::notOnDisplayAnyMore;
    const std::optional<DisplaySpaces> spaces = snapshot->displaySpacesForUuid(display.uuid);
    if (!spaces)
        return text::notOnDisplayAnyMore;
    const std::optional<Space> space = spaces->spaceWithId(id);
    if (!space || space->kind != SpaceKind::user)
        return text::notOnDisplayAnyMore;
    const std::optional<int> number = space->desktopNumberAmong(spaces->spaces);
    if (!number)
        return text::notOnDisplayAnyMore;

    const std::optional<QList<SpacesBarButton>> buttons = m_driver->spacesBarButtonsOnDisplayFrame(displayFrame);
    // indexOnDisplay comes from the provider's list but is used on the thumbnails, so both lists
    // must have the same length.
    if (!buttons || buttons->size() != spaces->spaces.size() || !OverviewSession::isBarReady(buttons, displayFrame)
        || space->indexOnDisplay < 0 || space->indexOnDisplay >= buttons->size())
        return text::stoppedShowingThumbnails;

    // The overview numbers desktops across displays, so this display's first
    // numbered thumbnail gives the offset.
    std::optional<int> base;
    for (const SpacesBarButton &button : *buttons) {
        base = button.desktopNumber();
        if (base)
            break;
    }
    if (!base)
        return text::thumbnailsDidNotLineUp;
    const SpacesBarButton &target = (*buttons)[space->indexOnDisplay];
    const std::optional<int> targetNumber = target.desktopNumber();
    // The position alone is not trusted: with a base of 4, this display's desktop number 3 must
    // sit under a thumbnail numbered 4 + 3 - 1 = 6. The sum is taken in 64 bits so it cannot
    // overflow.
    if (!targetNumber || qint64(*targetNumber) != qint64(*base) + *number - 1)
        return text::thumbnailsDidNotLineUp;

    // Success here means only that the request was accepted; removeDesktops confirms the removal
    // by reading again.
    if (!m_driver->removeDesktopAt(space->indexOnDisplay, target.title, displayFrame))
        return text::removeNotAccepted;
    return std::nullopt;
}

} // namespace vorlune
