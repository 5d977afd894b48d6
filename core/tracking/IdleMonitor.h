#pragma once

#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

namespace vorlune {

// Decides whether the user counts as idle: idle once the time since the last input reaches
// the threshold. Watches on the thread that starts it, through the source's alarms when it
// has them and by polling otherwise, and reports each change of verdict.
class IdleMonitor {
public:
    // `secondsSinceInput` is the source of readings (an IdleSource on the live desktop).
    IdleMonitor(double threshold, std::function<double()> secondsSinceInput);
    ~IdleMonitor();
    IdleMonitor(const IdleMonitor &) = delete;
    IdleMonitor &operator=(const IdleMonitor &) = delete;

    // Replaces any running watch by the source's alarms, or without them by a poll every
    // `interval` seconds, then evaluates at once.
    void start(double interval);
    void stop();
    // One evaluation, as a poll makes it.
    void tick();
    // Moves the source's alarms to a new threshold and evaluates; a poll takes the
    // threshold at its next evaluation anyway.
    void thresholdChanged();

    bool isIdle() const { return m_isIdle; }
    // Whether the monitor watches on its own, by alarms or by polling.
    bool isPolling() const { return m_timer != nullptr || m_alarmed; }
    bool usesAlarms() const { return m_alarmed; }

    // Takes effect at the next evaluation. Any number is taken: the watch works
    // with usableThreshold().
    double threshold;
    // The threshold as the watch waits for it: at least a second, so that the
    // pause between two keys never counts as idle, and at most what a timer can
    // wait; a threshold that is no number is the longest.
    double usableThreshold() const;
    static constexpr double shortestThreshold = 1.0;
    // A timer counts its wait in a signed 32-bit number of milliseconds.
    static constexpr double longestThreshold = 2'147'483.647;
    // Called inside the evaluation that changed the verdict, with the new verdict.
    std::function<void(bool)> onChange;
    // Alarms of the source, when it has them: arms them for `threshold` seconds (none
    // disarms) and calls `crossed` with the new verdict each time the time since input
    // reaches the threshold or input ends such idleness; false when it cannot.
    std::function<bool(std::optional<double> threshold, std::function<void(bool idle)> crossed)> watchThreshold;

private:
    bool armAlarms();
    void setIdle(bool idle);

    bool m_isIdle = false;
    bool m_alarmed = false;
    bool m_inTimerTick = false;
    std::unique_ptr<QTimer> m_timer;
    std::function<double()> m_secondsSinceInput;
};

} // namespace vorlune
