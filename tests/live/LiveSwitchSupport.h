#pragma once

#include "core/switching/SpaceSwitching.h"

#include <QList>
#include <QProcess>
#include <functional>
#include <optional>

namespace vorlune::test {

// One small X client per desktop, each another process, for as long as it lives.
class DesktopWindows {
public:
    explicit DesktopWindows(int count);
    ~DesktopWindows();

    // The client window on a desktop, once the window manager manages it.
    std::optional<unsigned long> windowOn(int desktop) const { return m_windows.value(desktop); }
    bool ready() const { return m_windows.size() == m_processes.size() && !m_processes.isEmpty(); }

private:
    QList<QProcess *> m_processes;
    QList<std::optional<unsigned long>> m_windows;
};

// Starts a switch and runs the event loop until it completes or the time allowed passes.
std::optional<SwitchOutcome> awaitLive(const std::function<void(SwitchCompletion)> &start, int timeoutMs = 30'000);

} // namespace vorlune::test
