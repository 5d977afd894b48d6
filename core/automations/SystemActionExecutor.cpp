/*
 * Carries out automation actions by starting programs or handing the work to other objects. Apps
 * are started detached from their desktop entry, files and addresses go through
 * openWithDefaultHandler, and shell scripts go through runProcess, the path that honours the stop
 * token. A pomodoro becomes a request to the notification scheduler, session operations go to
 * onSession, and shortcuts and AppleScript end in an error. m_mutex guards the last process id,
 * which runProcess records from its start callback.
 */
#include "core/automations/SystemActionExecutor.h"

#include "core/automations/DesktopEntry.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <pwd.h>

namespace vorlune {

namespace {

const QString shellPath = QStringLiteral("/bin/zsh");

} // namespace

SystemActionExecutor::SystemActionExecutor(NotificationScheduler &notifications, ChildSessions &sessions)
    : m_notifications(notifications), m_sessions(sessions)
{
}

std::optional<qint32> SystemActionExecutor::lastProcessId() const
{
    std::lock_guard lock(m_mutex);
    return m_lastProcessId;
}

QString SystemActionExecutor::expandTilde(const QString &path)
{
    if (!path.startsWith(u'~'))
        return path;
    const qsizetype slash = path.indexOf(u'/');
    // For "~ana/docs" the slash is at 4, so user is "ana" and rest is "/docs". Without a slash,
    // the length -1 takes everything after the tilde.
    const QString user = path.mid(1, slash < 0 ? -1 : slash - 1);
    const QString rest = slash < 0 ? QString() : path.mid(slash);
    if (user.isEmpty())
        return QDir::homePath() + rest;
    const QByteArray name = user.toLocal8Bit();
    passwd entry{};
    passwd *found = nullptr;
    char buffer[4096];
    // An unknown user gives a return of 0 with found left null, so both are tested. The path then
    // comes back unchanged, tilde included.
    if (::getpwnam_r(name.constData(), &entry, buffer, sizeof buffer, &found) != 0 || !found)
        return path;
    return QString::fromLocal8Bit(found->pw_dir) + rest;
}

ActionResult SystemActionExecutor::openApp(const QString &bundleId, std::stop_token)
{
    const std::optional<DesktopEntry> entry = DesktopEntry::find(bundleId, applicationFolders);
    if (!entry || !entry->isInstalled())
        return std::unexpected(AutomationError::failed(QStringLiteral("Open app"),
                                                       bundleId + QStringLiteral(" is not installed")));
    auto command = entry->commandLine();
    if (!command)
        return std::unexpected(AutomationError::system(command.error()));
    // The terminal takes the program's place and receives the whole original command after -e, so
    // this must come before the program is split off below.
    if (entry->terminal)
        *command = QStringList{QStringLiteral("x-terminal-emulator"), QStringLiteral("-e")} + *command;

    QProcess process;
    // takeFirst also removes the program from the list, which leaves just the arguments for the
    // next call.
    process.setProgram(command->takeFirst());
    process.setArguments(*command);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    if (!entry->workingDirectory.isEmpty())
        process.setWorkingDirectory(entry->workingDirectory);
    // Success means that the program started. It runs on independently, so a failure after that is
    // not reported.
    if (!process.startDetached())
        return std::unexpected(AutomationError::system(
            QStringLiteral("Could not start %1: %2").arg(process.program(), process.errorString())));
    return {};
}

ActionResult SystemActionExecutor::openPath(const QString &path, std::stop_token)
{
    const QString expanded = expandTilde(path);
    if (!QFileInfo::exists(expanded))
        return std::unexpected(AutomationError::failed(QStringLiteral("Open"),
                                                       expanded + QStringLiteral(" does not exist")));
    // An absolute path does not depend on the handler's working directory, and a name such as "-x"
    // cannot be taken for an option because it now starts with a slash.
    return openWithDefaultHandler(QFileInfo(expanded).absoluteFilePath(), QStringLiteral("Open"));
}

ActionResult SystemActionExecutor::openUrl(const QString &url, std::stop_token)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (url.isEmpty() || !parsed.isValid())
        return std::unexpected(AutomationError::failed(QStringLiteral("Open URL"), QStringLiteral("not a URL")));
    // The handler gets the text as it was given, not a form rebuilt from parsed, which serves for
    // validation alone.
    return openWithDefaultHandler(url, QStringLiteral("Open URL"));
}

// The handler's own failure is reported: a file or address that nothing opened is not a success.
ActionResult SystemActionExecutor::openWithDefaultHandler(const QString &target, const QString &label)
{
    // Works on a copy, so the grace period and the detaching do not carry over to shell actions,
    // which use processOptions directly.
    ChildProcess::Options options = processOptions;
    options.detachAfter = openGrace;
    options.leaveGroupRunning = true;
    const QString program = QStandardPaths::findExecutable(openCommand);
    if (program.isEmpty())
        return std::unexpected(AutomationError::failed(label, openCommand + QStringLiteral(" is not installed")));
    // The empty stop token means that an opening cannot be cancelled; openGrace sets when to
    // detach from a handler that keeps running.
    auto ending = ChildProcess::run(m_sessions, program, {target}, {}, {}, options);
    if (!ending)
        return std::unexpected(AutomationError::failed(label, ending.error().description));
    // A handler may stay alive as the application itself, so still running after the grace period
    // counts as opened, just like a successful exit.
    if (ending->how == ChildProcess::Ending::How::stillRunning || ending->succeeded())
        return {};
    const QString errorText = ending->errorText();
    return std::unexpected(AutomationError::failed(
        label, errorText.isEmpty()
                   ? QStringLiteral("no application opened it (%1 %2)").arg(openCommand, ending->summary())
                   : errorText));
}

std::optional<QString> SystemActionExecutor::unavailableReason(const AutomationAction &action)
{
    if (std::holds_alternative<AutomationAction::RunShortcut>(action.kind))
        return QStringLiteral("Shortcuts are not available on Linux");
    if (std::holds_alternative<AutomationAction::AppleScript>(action.kind))
        return QStringLiteral("AppleScript is not available on Linux");
    return std::nullopt;
}

ActionResult SystemActionExecutor::runShortcut(const QString &, std::stop_token)
{
    // The dereference relies on unavailableReason having a text for this kind; runAppleScript
    // depends on it in the same way.
    return std::unexpected(
        AutomationError::failed(QStringLiteral("Shortcut"), *unavailableReason(AutomationAction::runShortcut({}))));
}

ActionResult SystemActionExecutor::runShell(const QString &script, std::stop_token stop)
{
    // The script is a single argument to -c, so the shell alone interprets its quotes and spaces.
    // The l makes it a login shell, which reads the user's login profile.
    return runProcess(shellPath, {QStringLiteral("-lc"), script}, QStringLiteral("Shell script"), std::move(stop));
}

ActionResult SystemActionExecutor::runAppleScript(const QString &, std::stop_token)
{
    return std::unexpected(
        AutomationError::failed(QStringLiteral("AppleScript"), *unavailableReason(AutomationAction::appleScript({}))));
}

ActionResult SystemActionExecutor::runProcess(const QString &executable, const QStringList &arguments,
                                              const QString &label, std::stop_token stop)
{
    auto ending = ChildProcess::run(
        m_sessions, executable, arguments, std::move(stop),
        [this](pid_t pid) {
            // lastProcessId may be read from another thread while the child runs, hence the lock.
            // With concurrent launches, the last one to record its id wins.
            std::lock_guard lock(m_mutex);
            m_lastProcessId = qint32(pid);
        },
        processOptions);
    if (!ending) {
        // Cancellation has its own error, so callers can tell a stopped script from one that could
        // not be run.
        if (ending.error().cancelled)
            return std::unexpected(AutomationError::cancelled());
        return std::unexpected(AutomationError::failed(label, ending.error().description));
    }
    if (ending->succeeded())
        return {};
    const QString errorText = ending->errorText();
    // The child's own error text is preferred; the summary of how it ended stands in when there is
    // none.
    return std::unexpected(AutomationError::failed(label, errorText.isEmpty() ? ending->summary() : errorText));
}

ScheduledNotification SystemActionExecutor::breakNotification(qint64 minutes, qint64 breakMinutes)
{
    // The fixed identifier means that a new pomodoro replaces a pending break instead of adding a
    // second. 25 minutes give a delay of 1500 seconds; zero or negative minutes give 1 second.
    return {QStringLiteral("vorlune.pomodoro"), QStringLiteral("Break time"),
            QStringLiteral("Time to stretch and rest your eyes for %1 minutes.").arg(breakMinutes),
            std::max(double(minutes) * 60.0, 1.0)};
}

ActionResult SystemActionExecutor::startPomodoro(qint64 minutes, qint64 breakMinutes, std::stop_token)
{
    m_notifications.schedule(breakNotification(minutes, breakMinutes));
    return {};
}

ActionResult SystemActionExecutor::session(AutomationAction::SessionOp op, const std::optional<QString> &name,
                                           std::stop_token)
{
    // The handler is optional: without one, the operation does nothing and still reports success.
    if (onSession)
        onSession(op, name);
    return {};
}

} // namespace vorlune
