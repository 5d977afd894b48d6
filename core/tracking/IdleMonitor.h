#pragma once

#include <QTimer>
#include <functional>
#include <memory>

namespace vorlune {

// Decides whether the user counts as idle: idle once the time since the last input reaches
// the threshold. Polls on the thread that starts it and reports each change of verdict.
class IdleMonitor {
public:
    // `secondsSinceInput` is the source of readings (an IdleSource on the live desktop).
    IdleMonitor(double threshold, std::function<double()> secondsSinceInput);
    ~IdleMonitor();
    IdleMonitor(const IdleMonitor &) = delete;
    IdleMonitor &operator=(const IdleMonitor &) = delete;

    // Replaces any running poll by one every `interval` seconds, then evaluates at once.
    void start(double interval);
    void stop();
    // One evaluation, as a poll makes it.
    void tick();

    bool isIdle() const { return m_isIdle; }
    bool isPolling() const { return m_timer != nullptr; }

    // Takes effect at the next evaluation.
    double threshold;
    // Called inside the evaluation that changed the verdict, with the new verdict.
    std::function<void(bool)> onChange;

private:
    bool m_isIdle = false;
    bool m_inTimerTick = false;
    std::unique_ptr<QTimer> m_timer;
    std::function<double()> m_secondsSinceInput;
};

} // namespace vorlune
