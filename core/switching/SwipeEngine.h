#pragma once

#include "core/switching/GestureSink.h"
#include "core/switching/SpaceSwitching.h"
#include "core/switching/SwitchVerifier.h"

#include <memory>
#include <mutex>

namespace vorlune {

struct SwipeConfig {
    double velocity = 2000;            // for one desktop of distance; n desktops use n × velocity
    double stepDelay = 0;              // seconds between steps; none when 0 or less
    bool positiveIsHigherIndex = true; // moving to a higher index sends positive values
    qint64 maxAttempts = 3;
    bool restoreCursor = true;
    double waitForAnimationUpTo = 0.5; // seconds
    SwitchVerifier::Config verify;

    bool operator==(const SwipeConfig &) const = default;
};

// The instant engine: one synthetic swipe per desktop of distance, verified and
// retried from a fresh snapshot, off the main thread.
class SwipeEngine final : public SpaceSwitching {
public:
    struct Distance {
        int steps = 0;
        bool forward = false;
        bool operator==(const Distance &) const = default;
    };

    SwipeEngine(std::shared_ptr<SpaceProvider> provider, SwipeConfig config,
                std::shared_ptr<GestureSink> sink, SwitchRuntime runtime = {});

    EngineKind kind() const override { return EngineKind::swipe; }
    // A switch works on a copy taken when it starts, so the main thread may change it at any time.
    SwipeConfig config() const;
    void setConfig(const SwipeConfig &config);

    void switchTo(const Space &space, const DisplayId &display, const SpaceSnapshot &snapshot,
                  SwitchCompletion done, CancelToken cancel = {}) override;
    // The whole switch on the calling background thread.
    SwitchOutcome switchNow(const Space &space, const DisplayId &display, const SpaceSnapshot &snapshot,
                            const CancelToken &cancel = {});

    static std::optional<Distance> distance(const DisplaySpaces &display, const Space &target);
    static SwipeEvent makeGestureEvent(qint64 phase, bool positive, double velocity);
    static void swipe(GestureSink &sink, bool forward, bool positiveIsHigherIndex, double velocity);

private:
    std::shared_ptr<SpaceProvider> m_provider;
    std::shared_ptr<GestureSink> m_sink;
    SwitchRuntime m_runtime;
    mutable std::mutex m_configMutex;
    SwipeConfig m_config;
};

} // namespace vorlune
