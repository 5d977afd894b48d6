/*
 * Resolves a desktop key to a target, then runs the switch engines one after another until one
 * lands or a final error comes up. Requests by key and the way back both end in switchTo, which
 * checks the session and packs the request into a shared Attempt. Engine callbacks drive that
 * attempt onward, while the helper-window route calls its engine directly and has no fallback.
 * Landings and observed snapshots feed the per-display history that switchBack reads. Callbacks
 * may fire after the switcher is destroyed, so they test a lifetime token before using its
 * members.
 */
#include "core/switching/SpaceSwitcher.h"

namespace vorlune {

// State of one switch, kept alive by the engine callbacks that share it. It owns copies of the
// target and snapshot, because the caller's references may be gone when a later engine starts.
struct SpaceSwitcher::Attempt {
    QList<std::shared_ptr<SpaceSwitching>> engines;
    qsizetype next = 0;
    SwitchFailure lastError = SwitchError::Kind::engineUnavailable;
    Space space;
    DisplayId display;
    SpaceSnapshot snapshot;
    SwitchCompletion done;
    CancelToken cancel;
};

// The engines receive m_provider and m_runtime after the parameters were moved into them, so those
// members must stay declared ahead of the engines.
SpaceSwitcher::SpaceSwitcher(std::shared_ptr<SpaceProvider> provider, bool instantSwitching,
                             SwipeConfig swipe, std::shared_ptr<GestureSink> gestureSink,
                             std::shared_ptr<HelperWindowHost> helperWindowHost, SwitchRuntime runtime,
                             BlockingReason blockingReason)
    : settings{instantSwitching}
    , blockingReason(std::move(blockingReason))
    , m_provider(std::move(provider))
    , m_runtime(std::move(runtime))
    , m_swipe(std::make_shared<SwipeEngine>(m_provider, swipe, std::move(gestureSink), m_runtime))
    , m_helperWindow(std::make_shared<HelperWindowEngine>(m_provider, std::move(helperWindowHost), m_runtime))
{
}

QList<std::shared_ptr<SpaceSwitching>> SpaceSwitcher::engines() const
{
    // An empty override is returned as it is, and switchTo then fails with engineUnavailable.
    if (engineOverride)
        return *engineOverride;
    if (settings.instantSwitching)
        return {m_swipe, m_helperWindow};
    return {m_helperWindow};
}

QString SpaceSwitcher::landingKey(const SpaceSnapshot &snapshot, const Space &space, const DisplayId &display)
{
    // A desktop without a key gets one made from its id, so its landing can still be recorded.
    return snapshot.desktopKey(space, display).value_or(SpaceSnapshot::unkeyedKey(space.id));
}

void SpaceSwitcher::fail(SwitchCompletion done, SwitchFailure failure) const
{
    // Completions always arrive later on the main thread, never inside the call.
    m_runtime.runOnMainThread([done = std::move(done), failure = std::move(failure)] { done(std::unexpected(failure)); });
}

std::expected<SpaceSnapshot, SpaceKitError> SpaceSwitcher::snapshotForSwitch(const QString &desktopKey) const
{
    // The held snapshot is used if it knows the key and shows a different desktop on that display;
    // otherwise the provider is asked.
    if (auto known = knownSnapshot ? knownSnapshot() : std::nullopt) {
        const auto target = known->spaceForDesktopKey(desktopKey);
        const auto display = target ? known->displaySpacesForUuid(target->display.uuid) : std::nullopt;
        // "Already there" is worth a fresh look: the events may not have caught up.
        if (display && display->currentId != target->space.id)
            return std::move(*known);
    }
    return m_provider->snapshot();
}

std::expected<SpaceSwitcher::Target, SwitchFailure> SpaceSwitcher::targetForSwitch(const QString &desktopKey) const
{
    auto snapshot = snapshotForSwitch(desktopKey);
    if (!snapshot)
        return std::unexpected(SwitchFailure(snapshot.error()));
    const auto landing = snapshot->spaceForDesktopKey(desktopKey);
    if (!landing)
        return std::unexpected(SwitchFailure(SwitchError::Kind::targetNotInSnapshot));
    // Snapshot and landing travel together, so the engine works on the same reading in which the
    // target was found.
    return Target{std::move(*snapshot), *landing};
}

void SpaceSwitcher::switchToDesktopKey(const QString &desktopKey, SwitchCompletion done, CancelToken cancel)
{
    auto target = targetForSwitch(desktopKey);
    if (!target)
        return fail(std::move(done), target.error());
    switchTo(target->landing.space, target->landing.display, std::move(target->snapshot), std::move(done),
             std::move(cancel));
}

void SpaceSwitcher::switchTo(const Space &space, const DisplayId &display, std::optional<SpaceSnapshot> snapshot,
                             SwitchCompletion done, CancelToken cancel)
{
    // Asked before the provider is read or an engine started; an empty function means no check.
    if (const auto reason = blockingReason ? blockingReason() : std::nullopt)
        return fail(std::move(done), *reason);
    if (!snapshot) {
        auto fresh = m_provider->snapshot();
        if (!fresh)
            return fail(std::move(done), fresh.error());
        snapshot = std::move(*fresh);
    }
    // The order is fixed here, so changing the settings or the override during a switch does not
    // affect it.
    auto order = engines();
    if (order.isEmpty())
        return fail(std::move(done), SwitchError::Kind::engineUnavailable);
    auto attempt = std::make_shared<Attempt>();
    attempt->engines = std::move(order);
    attempt->space = space;
    attempt->display = display;
    attempt->snapshot = std::move(*snapshot);
    attempt->done = std::move(done);
    attempt->cancel = std::move(cancel);
    tryNextEngine(std::move(attempt));
}

// Starts the next engine, and its callback calls back in here on a failure that another engine may
// overcome. With swipe and helper window queued, a swipe that misses stores its error and moves
// on; if the helper window misses too, next is 2, equal to the list size, and the helper's error
// is reported.
void SpaceSwitcher::tryNextEngine(std::shared_ptr<Attempt> attempt)
{
    if (attempt->next >= attempt->engines.size()) {
        attempt->done(std::unexpected(attempt->lastError));
        return;
    }
    const std::shared_ptr<SpaceSwitching> engine = attempt->engines.at(attempt->next++);
    // The callback holds a bare this, valid only while m_lifetime exists; the weak pointer lets it
    // find out without keeping the switcher alive.
    std::weak_ptr<int> alive = m_lifetime;
    engine->switchTo(
        attempt->space, attempt->display, attempt->snapshot,
        [this, alive, attempt](SwitchOutcome outcome) {
            if (outcome) {
                if (!alive.expired())
                    history.push(landingKey(attempt->snapshot, attempt->space, attempt->display),
                                 attempt->display.uuid);
                attempt->done(std::move(outcome));
                return;
            }
            // These two errors come from the snapshot, which the next engine would share, so
            // trying it is pointless. A destroyed switcher also ends the chain, as tryNextEngine
            // needs its members.
            if (outcome.error().is(SwitchError::Kind::alreadyThere)
                || outcome.error().is(SwitchError::Kind::targetNotInSnapshot) || alive.expired()) {
                attempt->done(std::move(outcome));
                return;
            }
            attempt->lastError = outcome.error();
            tryNextEngine(attempt);
        },
        attempt->cancel);
}

void SpaceSwitcher::switchWithHelperWindow(const QString &desktopKey, std::function<void()> whenLanded,
                                           SwitchCompletion done, CancelToken cancel)
{
    auto target = targetForSwitch(desktopKey);
    if (!target)
        return fail(std::move(done), target.error());
    if (const auto reason = blockingReason ? blockingReason() : std::nullopt)
        return fail(std::move(done), *reason);
    std::weak_ptr<int> alive = m_lifetime;
    // The callback keeps its own copy, because the landing's key is looked up in it after the
    // switch has ended.
    const SpaceSnapshot taken = std::move(target->snapshot);
    const SpaceOnDisplay landing = target->landing;
    m_helperWindow->switchTo(
        landing.space, landing.display, taken,
        [this, alive, taken, landing, whenLanded = std::move(whenLanded),
         done = std::move(done)](SwitchOutcome outcome) {
            // The order is whenLanded, history, then done. whenLanded and done run even if the
            // switcher is gone; the recording alone depends on it.
            if (outcome) {
                if (whenLanded)
                    whenLanded();
                // A desktop without a key of its own is not recorded on this road.
                if (!alive.expired())
                    if (const auto key = taken.desktopKey(landing.space, landing.display))
                        history.push(*key, landing.display.uuid);
            }
            done(std::move(outcome));
        },
        std::move(cancel));
}

void SpaceSwitcher::switchBack(std::optional<DisplayId> display, SwitchCompletion done, CancelToken cancel)
{
    auto snapshot = m_provider->snapshot();
    if (!snapshot)
        return fail(std::move(done), snapshot.error());
    if (!display)
        display = m_provider->cursorDisplay();
    if (!display && !snapshot->displays.isEmpty())
        display = snapshot->displays.front().display;
    if (!display)
        return fail(std::move(done), SwitchError::Kind::targetNotInSnapshot);
    // The history holds keys, not desktops, so the previous one is looked up in the fresh snapshot
    // and may have vanished since, which ends as targetNotInSnapshot.
    const auto previous = history.previous(display->uuid);
    if (!previous)
        return fail(std::move(done), SwitchError::Kind::targetNotInSnapshot);
    const auto target = snapshot->spaceForDesktopKey(*previous);
    if (!target)
        return fail(std::move(done), SwitchError::Kind::targetNotInSnapshot);
    switchTo(target->space, target->display, std::move(*snapshot), std::move(done), std::move(cancel));
}

// Notes what each display shows now, so changes made without this switcher reach the history too.
// A display whose current id is not among its desktops is skipped.
void SpaceSwitcher::recordHistory(const SpaceSnapshot &snapshot)
{
    for (const DisplaySpaces &display : snapshot.displays) {
        const auto current = display.spaceWithId(display.currentId);
        if (current)
            history.push(landingKey(snapshot, *current, display.display), display.display.uuid);
    }
}

void SpaceSwitcher::observe(const SpaceSnapshot &snapshot)
{
    m_helperWindow->pruneWindows(snapshot);
    // Windows are prepared ahead when the built-in order has the helper engine alone, or when the
    // flag asks for it despite instant switching.
    if (!settings.instantSwitching || keepHelperWindowsWarm)
        m_helperWindow->warmWindows(snapshot);
    recordHistory(snapshot);
}

} // namespace vorlune
