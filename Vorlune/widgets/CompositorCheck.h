#pragma once

#include <functional>
#include <memory>

namespace vorlune::app {

// Whether a compositing manager runs, so that what a window leaves unpainted shows
// what lies behind it: asked of the window system when a rounded window is shown,
// and remembered for what it draws in between. The shell gives it the question;
// copies share the question and the last answer, so every window it is handed to
// goes by what the last showing found. Without a question (no X connection, the
// offscreen platform) a compositor runs.
class CompositorCheck {
public:
    CompositorCheck() = default;
    explicit CompositorCheck(std::function<bool()> question);

    // Asks again (two round trips to the X server) and keeps the answer.
    bool ask();
    // What the last ask found; true before any.
    bool lastAnswer() const { return m_shared->lastAnswer; }

private:
    struct Shared {
        std::function<bool()> question;
        bool lastAnswer = true;
    };
    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
};

} // namespace vorlune::app
