#pragma once

#include "core/common/CancelToken.h"

#include <QDateTime>
#include <QObject>
#include <functional>
#include <memory>

namespace vorlune {

// A pending one-shot call; cancelling or dropping it means the action never runs.
class ScheduledCall {
public:
    virtual ~ScheduledCall() = default;
    virtual void cancel() = 0;
};

// Time as the program sees it: monotonic seconds for durations, the wall clock for
// dates, one-shot calls on the calling (main) thread and cancellable waits for
// background threads. Tests give a clock they move by hand, so no test waits on the
// machine's speed.
class Clock {
public:
    virtual ~Clock() = default;

    // Monotonic seconds from an arbitrary origin.
    virtual double now() const = 0;
    // The wall clock, in UTC.
    virtual QDateTime wallNow() const = 0;
    // Runs `action` once on the calling thread's event loop after `seconds`.
    [[nodiscard]] virtual std::unique_ptr<ScheduledCall> schedule(double seconds, std::function<void()> action) = 0;
    // Runs `action` once on `context`'s thread after `seconds`, unless `context` is
    // gone by then; nothing to keep, for work that belongs to an object's lifetime.
    virtual void schedule(double seconds, QObject *context, std::function<void()> action) = 0;
    // Blocks the calling background thread; never called on the main thread.
    // False when the wait was cut short by `cancel`.
    virtual bool sleep(double seconds, const CancelToken &cancel) = 0;

    // The steady clock, the system's date and Qt timers.
    static std::shared_ptr<Clock> system();
};

} // namespace vorlune
