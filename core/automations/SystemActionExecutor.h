#pragma once

#include "core/automations/ActionExecutor.h"
#include "core/automations/ChildProcess.h"
#include "core/automations/DesktopEntry.h"
#include "core/automations/NotificationScheduler.h"

#include <functional>
#include <mutex>

namespace vorlune {

// The executor of the running system: desktop entries, the desktop's default
// handler for files and addresses, the login shell, and the pomodoro's break
// notification. Not bound to any thread; operations may run concurrently.
class SystemActionExecutor : public ActionExecutor {
public:
    // Children run in `sessions`.
    SystemActionExecutor(NotificationScheduler &notifications, ChildSessions &sessions);

    // Receives session operations on the calling thread; set by the owner.
    std::function<void(AutomationAction::SessionOp, const std::optional<QString> &)> onSession;

    // Where desktop entries are looked up.
    QStringList applicationFolders = DesktopEntry::applicationFolders();
    // The program that opens files and addresses with the desktop's default handler.
    QString openCommand = QStringLiteral("xdg-open");
    // A handler still running after this long has opened what it was given.
    std::chrono::milliseconds openGrace{2000};
    ChildProcess::Options processOptions;

    // The child most recently launched by a shell action.
    std::optional<qint32> lastProcessId() const;

    ActionResult openApp(const QString &bundleId, std::stop_token stop) override;
    ActionResult openPath(const QString &path, std::stop_token stop) override;
    ActionResult openUrl(const QString &url, std::stop_token stop) override;
    ActionResult runShortcut(const QString &name, std::stop_token stop) override;
    ActionResult runShell(const QString &script, std::stop_token stop) override;
    ActionResult runAppleScript(const QString &source, std::stop_token stop) override;
    ActionResult startPomodoro(qint64 minutes, qint64 breakMinutes, std::stop_token stop) override;
    ActionResult session(AutomationAction::SessionOp op, const std::optional<QString> &name,
                         std::stop_token stop) override;

    // The break notification a pomodoro of these lengths schedules.
    static ScheduledNotification breakNotification(qint64 minutes, qint64 breakMinutes);
    static QString expandTilde(const QString &path);
    // Why an action of a kind this system cannot carry out always fails; none for the others.
    static std::optional<QString> unavailableReason(const AutomationAction &action);

private:
    ActionResult runProcess(const QString &executable, const QStringList &arguments, const QString &label,
                            std::stop_token stop);
    ActionResult openWithDefaultHandler(const QString &target, const QString &label);

    NotificationScheduler &m_notifications;
    ChildSessions &m_sessions;
    mutable std::mutex m_mutex;
    std::optional<qint32> m_lastProcessId;
};

} // namespace vorlune
