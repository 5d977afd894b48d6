#pragma once

#include <functional>
#include <memory>

namespace vorlune {

// A pending one-shot wait; cancelling or dropping it means the action never runs.
class VoiceTimer {
public:
    virtual ~VoiceTimer() = default;
    virtual void cancel() = 0;
};

// Time as the voice coordinator sees it, so tests run every wait in no time.
class VoiceClock {
public:
    virtual ~VoiceClock() = default;

    // Monotonic seconds.
    virtual double now() const = 0;
    // Runs `action` once on the calling (main) thread after `seconds`.
    [[nodiscard]] virtual std::unique_ptr<VoiceTimer> schedule(double seconds, std::function<void()> action) = 0;

    // Qt timers on the main thread and the steady clock.
    static std::shared_ptr<VoiceClock> system();
};

} // namespace vorlune
