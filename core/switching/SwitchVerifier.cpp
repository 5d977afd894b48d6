/*
 * Polls until a display shows the target desktop or the poll limit is reached. A poll made during
 * an animation asks nothing further; otherwise the shared SwitchSettle probe is asked first, and a
 * provider snapshot is read only when the probe has no answer. The asynchronous form runs the same
 * loop in the background.
 */
#include "core/switching/SwitchVerifier.h"

#include "core/switching/SwitchSettle.h"

#include <cmath>

namespace vorlune {

namespace {

// Negative or non-finite waits are treated as no wait.
double sanitisedWait(double seconds)
{
    return std::isfinite(seconds) && seconds > 0 ? seconds : 0;
}

} // namespace

bool SwitchVerifier::verifyNow(SpaceId target, const DisplayId &display, SpaceProvider &provider,
                               const Config &config, const SwitchRuntime &runtime, const CancelToken &cancel)
{
    Clock &clock = *runtime.clock;
    // An interrupted wait carries on at once: cancellation never decides the answer.
    clock.sleep(sanitisedWait(config.initialWait), cancel);
    if (config.maxPolls <= 0)
        return false;
    const bool sharedMain = display.uuid == DisplayId::mainUuid;
    // Animating polls use up turns too. With the defaults, ten failed polls wait 0.12 + 10 × 0.06
    // = 0.72 seconds, plus the time of the queries.
    for (qint64 poll = 0; poll < config.maxPolls; ++poll) {
        const bool animating = !sharedMain && runtime.isDisplayAnimating && runtime.isDisplayAnimating(display.uuid);
        if (!animating) {
            const SwitchSettle::Probe probe = SwitchSettle::probe();
            const auto showing = probe ? probe(display.uuid) : std::nullopt;
            if (showing) {
                if (*showing == target)
                    return true;
            } else if (const auto snapshot = provider.snapshot()) {
                const auto entry = snapshot->displaySpacesForUuid(display.uuid);
                if (entry && entry->currentId == target)
                    return true;
            }
        }
        clock.sleep(sanitisedWait(config.pollInterval), cancel);
    }
    return false;
}

void SwitchVerifier::verify(SpaceId target, const DisplayId &display, std::shared_ptr<SpaceProvider> provider,
                            const Config &config, const SwitchRuntime &runtime, std::function<void(bool)> done,
                            const CancelToken &cancel)
{
    // Captures copies, since the caller's references may be gone when the task runs; the shared
    // pointer keeps the provider alive until then.
    runtime.runInBackground([=, done = std::move(done)]() mutable {
        const bool landed = verifyNow(target, display, *provider, config, runtime, cancel);
        runtime.runOnMainThread([done = std::move(done), landed] { done(landed); });
    });
}

} // namespace vorlune
