#pragma once

#include "core/common/Clock.h"
#include <functional>
#include <limits>
#include <memory>

class QTimer;

namespace vorlune::app {

// Nothing announces that the features needing synthetic and observed input (the
// XTest and XInput2 extensions, the Accessibility capability) have become
// possible, so this polls for a while after each start and calls onGranted
// once, on the first poll that finds it granted. Main thread only.
class InputCapabilityWatcher {
public:
    using Probe = std::function<bool()>;

    // `isGranted` asks the session (the shell's probe: XTest and XInput2 on the
    // display); without one, nothing is ever granted.
    explicit InputCapabilityWatcher(Probe isGranted = {}, std::shared_ptr<Clock> clock = nullptr);
    ~InputCapabilityWatcher();
    InputCapabilityWatcher(const InputCapabilityWatcher &) = delete;
    InputCapabilityWatcher &operator=(const InputCapabilityWatcher &) = delete;

    // Polls until maxDuration after this start; a start while polling only moves the
    // deadline, and a start while granted does nothing.
    void start();
    // One poll; nothing while not polling.
    void tick();
    bool isPolling() const { return m_timer != nullptr; }

    double stopAt = -std::numeric_limits<double>::infinity();
    double interval = 1.5;
    double maxDuration = 600;
    std::function<void()> onGranted;

private:
    void stopTimer();

    Probe m_isGranted;
    std::shared_ptr<Clock> m_clock;
    std::unique_ptr<QTimer> m_timer;
};

} // namespace vorlune::app
