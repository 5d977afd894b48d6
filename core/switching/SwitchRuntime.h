#pragma once

#include "core/common/Clock.h"

#include <QString>
#include <functional>
#include <memory>

namespace vorlune {

class EwmhSupport;

// What the engines and the verifier need of the process around them: time, a
// background executor, the way back to the main thread, and the window manager's
// animation question. Tests replace each.
struct SwitchRuntime {
    using Task = std::function<void()>;

    std::shared_ptr<Clock> clock = Clock::system();
    // The shared background executor: waits between gesture steps and polls run here.
    std::function<void(Task)> runInBackground = threadPool();
    // Queues a task on the main thread's event loop.
    std::function<void(Task)> runOnMainThread = mainThread();
    // Whether a display's desktop change is still animating; empty when the window
    // manager cannot be asked, which skips the question.
    std::function<bool(const QString &displayUuid)> isDisplayAnimating;

    static std::function<void(Task)> threadPool();
    static std::function<void(Task)> mainThread();
    // Runs the task on the calling thread at once.
    static std::function<void(Task)> inlineExecutor();
    // The animation question asked of the window manager through its gated wrapper.
    static std::function<bool(const QString &)> windowServerAnimation(EwmhSupport &api);
};

} // namespace vorlune
