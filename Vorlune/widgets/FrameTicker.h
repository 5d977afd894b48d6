#pragma once

#include "core/common/Clock.h"

#include <functional>
#include <memory>

namespace vorlune::app {

// Calls a frame function about sixty times a second, on the clock it is given, for
// as long as the function asks for more frames. Animations read the clock's time in
// their frame, so a test that moves a manual clock steps them frame by frame.
class FrameTicker {
public:
    // `frame` draws one frame and answers whether another is wanted.
    FrameTicker(std::shared_ptr<Clock> clock, std::function<bool()> frame);

    static constexpr double interval = 1.0 / 60;

    Clock &clock() const { return *m_clock; }
    void setClock(std::shared_ptr<Clock> clock);
    // Frames from the next tick on; nothing more while it already runs.
    void start();
    void stop();
    bool running() const { return m_call != nullptr; }

private:
    void tick();

    std::shared_ptr<Clock> m_clock;
    std::function<bool()> m_frame;
    std::unique_ptr<ScheduledCall> m_call;
    // The call whose action is running: dropped on the next tick, not inside its own action.
    std::unique_ptr<ScheduledCall> m_finished;
};

} // namespace vorlune::app
