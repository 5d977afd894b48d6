#pragma once

#include "core/common/Clock.h"
#include "core/tracking/IdleMonitor.h"
#include "core/tracking/SamplerInput.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace vorlune {

class UsageSampler;

// Keeps the usage sampler fed: a sample whenever where the user is may have changed
// and whenever the idle verdict changes, a heartbeat every minute, the system's sleep
// and wake, and the sessions automations ask for. Where the user is comes from
// currentInput; noticing a switch is left to the owner, who calls update(). Without
// a sampler (the tracking file could not be opened) everything is a no-op. A write
// that fails is told by the store (TrackingStore::onWritten). Main thread only.
class TrackingFeed : public QObject {
    Q_OBJECT
public:
    static constexpr double heartbeatInterval = 60.0;
    static constexpr double idlePollInterval = 5.0;
    static constexpr double defaultIdleThreshold = 300.0;

    // `secondsSinceInput` feeds the idle monitor.
    TrackingFeed(UsageSampler *sampler, std::function<double()> secondsSinceInput, std::shared_ptr<Clock> clock,
                 QObject *parent = nullptr);

    // Where the user is now; none while nothing is to be sampled (tracking off, no current desktop).
    std::function<std::optional<SamplerInput>()> currentInput;

    IdleMonitor &idleMonitor() { return m_idle; }
    // Watches for idleness (the idle source's alarms, or a poll every idlePollInterval),
    // or stops watching.
    void setIdlePolling(bool on);

    // Takes a sample of currentInput.
    void update();
    void systemWillSleep();
    void systemDidWake();
    void startSession(const QString &name);
    void pauseSession();
    void stopSession();

    // How many heartbeats reached the sampler.
    int beats() const { return m_beats; }

private:
    void scheduleBeat();
    void withSampler(const std::function<void(UsageSampler &)> &use);

    UsageSampler *m_sampler;
    std::shared_ptr<Clock> m_clock;
    IdleMonitor m_idle;
    int m_beats = 0;
};

} // namespace vorlune
