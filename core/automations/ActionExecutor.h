#pragma once

#include "core/automations/AutomationAction.h"
#include "core/automations/AutomationError.h"

#include <expected>
#include <stop_token>

namespace vorlune {

using ActionResult = std::expected<void, AutomationError>;

// The eight system operations that automations use. Each blocks its calling
// thread until done and is called off the main thread; the stop token is how
// the runner's time limit reaches an operation. Operations may run concurrently.
class ActionExecutor {
public:
    virtual ~ActionExecutor() = default;

    virtual ActionResult openApp(const QString &bundleId, std::stop_token stop) = 0;
    virtual ActionResult openPath(const QString &path, std::stop_token stop) = 0;
    virtual ActionResult openUrl(const QString &url, std::stop_token stop) = 0;
    virtual ActionResult runShortcut(const QString &name, std::stop_token stop) = 0;
    virtual ActionResult runShell(const QString &script, std::stop_token stop) = 0;
    virtual ActionResult runAppleScript(const QString &source, std::stop_token stop) = 0;
    virtual ActionResult startPomodoro(qint64 minutes, qint64 breakMinutes, std::stop_token stop) = 0;
    virtual ActionResult session(AutomationAction::SessionOp op, const std::optional<QString> &name,
                                 std::stop_token stop) = 0;
};

} // namespace vorlune
