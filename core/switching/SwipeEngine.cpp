/*
 * Switches desktops by posting synthetic swipe gestures, one per desktop between the current and
 * the target. switchTo hands the work to a background worker with its own copies and returns the
 * outcome on the main thread. The blocking part, switchNow, validates the target, waits for a
 * running animation, brings the pointer to the right display and then swipes and verifies in a
 * loop. After a miss, a fresh snapshot gives the remaining distance for the next attempt. The
 * configuration is guarded by a mutex and copied at the start of a run.
 */
#include "core/switching/SwipeEngine.h"

#include <cstdlib>

namespace vorlune {

namespace {

// The smallest positive single-precision value, which the window manager reads as
// "the swipe is complete" rather than as a distance.
constexpr double progressUnit = 1.401298464324817e-45;
constexpr double animationPoll = 0.05;
constexpr double pauseAfterPointerMove = 0.02;

} // namespace

SwipeEngine::SwipeEngine(std::shared_ptr<SpaceProvider> provider, SwipeConfig config,
                         std::shared_ptr<GestureSink> sink, SwitchRuntime runtime)
    : m_provider(std::move(provider))
    , m_sink(std::move(sink))
    , m_runtime(std::move(runtime))
    , m_config(config)
{
}

SwipeConfig SwipeEngine::config() const
{
    // Returns a copy made under the lock, so a running switch is unaffected by a later setConfig.
    std::lock_guard lock(m_configMutex);
    return m_config;
}

void SwipeEngine::setConfig(const SwipeConfig &config)
{
    std::lock_guard lock(m_configMutex);
    m_config = config;
}

// Gives the number of steps and whether they lead to a higher index: from index 1 to 4 is 3 and
// true. Nothing is returned if either desktop is not on this display.
std::optional<SwipeEngine::Distance> SwipeEngine::distance(const DisplaySpaces &display, const Space &target)
{
    const auto current = display.spaceWithId(display.currentId);
    const auto found = display.spaceWithId(target.id);
    if (!current || !found)
        return std::nullopt;
    return Distance{std::abs(found->indexOnDisplay - current->indexOnDisplay),
                    current->indexOnDisplay < found->indexOnDisplay};
}

// The sign is applied to progress alone; velocity must arrive already signed to match.
SwipeEvent SwipeEngine::makeGestureEvent(qint64 phase, bool positive, double velocity)
{
    const double sign = positive ? 1.0 : -1.0;
    SwipeEvent fields;
    fields.phase = phase;
    fields.progress = sign * progressUnit;
    fields.velocityX = velocity;
    fields.velocityY = velocity;
    return fields;
}

void SwipeEngine::swipe(GestureSink &sink, bool forward, bool positiveIsHigherIndex, double velocity)
{
    // Equality combines direction and setting: forward with positiveIsHigherIndex false gives a
    // negative swipe, and backward with it false a positive one.
    const bool positive = forward == positiveIsHigherIndex;
    const double signedVelocity = positive ? velocity : -velocity;
    for (qint64 phase : {1, 2, 4})
        sink.post(makeGestureEvent(phase, positive, signedVelocity));
}

void SwipeEngine::switchTo(const Space &space, const DisplayId &display, const SpaceSnapshot &snapshot,
                           SwitchCompletion done, CancelToken cancel)
{
    // The worker holds what it needs itself, so it may outlive a call made just before
    // the engine goes away.
    auto provider = m_provider;
    auto sink = m_sink;
    const SwitchRuntime runtime = m_runtime;
    const SwipeConfig config = this->config();
    // The capture copies the objects behind the reference parameters, which may be gone by the
    // time the worker runs.
    m_runtime.runInBackground([=, done = std::move(done)]() mutable {
        SwipeEngine worker(provider, config, sink, runtime);
        SwitchOutcome outcome = worker.switchNow(space, display, snapshot, cancel);
        runtime.runOnMainThread([done = std::move(done), outcome = std::move(outcome)]() mutable {
            done(std::move(outcome));
        });
    });
}

// Blocks while it sleeps and verifies, so switchTo runs it in the background. The checks that can
// refuse the switch come before the pointer is moved or a gesture posted.
SwitchOutcome SwipeEngine::switchNow(const Space &space, const DisplayId &display,
                                     const SpaceSnapshot &snapshot, const CancelToken &cancel)
{
    const SwipeConfig config = this->config();
    Clock &clock = *m_runtime.clock;
    const double start = clock.now();

    const auto entry = snapshot.displaySpacesForUuid(display.uuid);
    if (!entry || !entry->spaceWithId(space.id))
        return std::unexpected(SwitchError::Kind::targetNotInSnapshot);
    if (entry->currentId == space.id)
        return std::unexpected(SwitchError::Kind::alreadyThere);
    if (!m_sink->canSynthesizeInput())
        return std::unexpected(SwitchError::Kind::accessibilityDenied);

    const bool sharedMain = display.uuid == DisplayId::mainUuid;
    if (!sharedMain && m_runtime.isDisplayAnimating) {
        // The wait is bounded: at the deadline the swipe goes ahead even if the display still
        // animates.
        const double deadline = clock.now() + config.waitForAnimationUpTo;
        while (m_runtime.isDisplayAnimating(display.uuid) && clock.now() < deadline) {
            if (!clock.sleep(animationPoll, cancel))
                return std::unexpected(SwitchFailure::cancelled());
        }
    }

    const std::optional<QPointF> savedPointer = m_sink->pointerLocation();
    bool pointerMoved = false;
    if (!sharedMain) {
        // The gesture events built here name no display, so the pointer is first brought onto the
        // target's display. If the pointer's display is unknown, it stays where it is.
        const auto cursor = m_provider->cursorDisplay();
        if (cursor && !cursor->matches(display.uuid)) {
            if (const auto centre = m_sink->displayCentre(display.uuid)) {
                m_sink->warpPointer(*centre);
                if (!clock.sleep(pauseAfterPointerMove, cancel))
                    return std::unexpected(SwitchFailure::cancelled());
                pointerMoved = true;
            }
        }
    }
    // Later exits pass through here, so the pointer goes back after failure as well as success,
    // provided it was moved, its old place is known and the configuration wants it.
    auto finish = [&](SwitchOutcome outcome) {
        if (pointerMoved && savedPointer && config.restoreCursor)
            m_sink->warpPointer(*savedPointer);
        return outcome;
    };

    if (config.maxAttempts < 1)
        return finish(std::unexpected(SwitchError::notLanded(0)));

    qint64 attempt = 0;
    DisplaySpaces working = *entry;
    for (;;) {
        const auto current = working.spaceWithId(working.currentId);
        const auto target = working.spaceWithId(space.id);
        if (!current || !target)
            return finish(std::unexpected(SwitchError::Kind::targetNotInSnapshot));
        const int delta = target->indexOnDisplay - current->indexOnDisplay;
        // Can be zero on a later pass, when the fresh snapshot shows a landing that the
        // verification did not see in time.
        if (delta == 0)
            break;

        const int steps = std::abs(delta);
        // Velocity grows with distance: from index 1 to 4, three swipes go out, each at three
        // times the configured velocity.
        const double velocity = steps * config.velocity;
        for (int step = 0; step < steps; ++step) {
            swipe(*m_sink, delta > 0, config.positiveIsHigherIndex, velocity);
            // Flushing before the pause sends the swipe out before the wait rather than after it.
            // There is no pause after the last swipe, and with no delay configured they all share
            // the flush below.
            if (step + 1 < steps && config.stepDelay > 0) {
                m_sink->flush();
                if (!clock.sleep(config.stepDelay, cancel))
                    return finish(std::unexpected(SwitchFailure::cancelled()));
            }
        }
        m_sink->flush();

        if (SwitchVerifier::verifyNow(space.id, display, *m_provider, config.verify, m_runtime, cancel))
            break;
        const auto fresh = m_provider->snapshot();
        const auto freshEntry = fresh ? fresh->displaySpacesForUuid(display.uuid) : std::nullopt;
        if (!freshEntry)
            return finish(std::unexpected(SwitchError::notLanded(attempt + 1)));
        ++attempt;
        if (attempt >= config.maxAttempts)
            return finish(std::unexpected(SwitchError::notLanded(attempt)));
        // The next pass starts from where the display is now: a move from 1 to 4 that stopped at 3
        // needs one more swipe, not three.
        working = *freshEntry;
    }
    return finish(SwitchResult{true, EngineKind::swipe, attempt + 1, clock.now() - start});
}

} // namespace vorlune
