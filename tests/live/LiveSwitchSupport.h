#pragma once

#include "core/spaces/SpaceProvider.h"
#include "core/switching/SpaceSwitching.h"
#include "platform/x11/X11HelperWindowHost.h"

#include <QList>
#include <QProcess>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

typedef struct _XDisplay Display;

namespace vorlune::test {

// The test desktop's desktops as a provider: one shared display, desktop i with id
// i + 1 and uuid "live-<i>". Its own X connection, safe from any thread.
class EwmhTestProvider final : public SpaceProvider {
public:
    EwmhTestProvider();
    ~EwmhTestProvider() override;

    std::expected<SpaceSnapshot, SpaceKitError> snapshot() override;
    std::optional<DisplayId> menuBarDisplay() override { return DisplayId::main(); }
    std::optional<DisplayId> cursorDisplay() override { return DisplayId::main(); }
    std::optional<QString> displayNameForDisplayUuid(const QString &) override { return QStringLiteral("All Displays"); }

    // Window placement by _NET_WM_DESKTOP with the same ids.
    x11::WindowPlacement placement();

private:
    std::mutex m_mutex;
    Display *m_display = nullptr;
};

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

// Starts a switch and runs the event loop until it completes or five seconds pass.
std::optional<SwitchOutcome> awaitLive(const std::function<void(SwitchCompletion)> &start, int timeoutMs = 5000);

} // namespace vorlune::test
