#pragma once

#include "core/automations/ActionExecutor.h"

#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vorlune::testing {

// Records every operation as one line ("openApp firefox"). Shell scripts steer it:
// "fail:<reason>" fails, "block" waits until cancelled, "stubborn:<ms>" ignores
// cancellation for that long; anything else succeeds.
class FakeActionExecutor : public ActionExecutor {
public:
    QStringList calls() const
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }

    ActionResult openApp(const QString &id, std::stop_token) override { return record("openApp " + id); }
    ActionResult openPath(const QString &path, std::stop_token) override { return record("openPath " + path); }
    ActionResult openUrl(const QString &url, std::stop_token) override { return record("openUrl " + url); }
    ActionResult runShortcut(const QString &name, std::stop_token) override { return record("runShortcut " + name); }
    ActionResult runAppleScript(const QString &s, std::stop_token) override { return record("appleScript " + s); }
    ActionResult startPomodoro(qint64 m, qint64 b, std::stop_token) override
    {
        return record(QStringLiteral("pomodoro %1/%2").arg(m).arg(b));
    }
    ActionResult session(AutomationAction::SessionOp op, const std::optional<QString> &name, std::stop_token) override
    {
        return record(QStringLiteral("session %1 %2").arg(rawValue(op), name.value_or("<none>")));
    }
    ActionResult runShell(const QString &script, std::stop_token stop) override
    {
        // Logged before the script is interpreted, so a blocked or failing script still shows up
        // in calls().
        record("runShell " + script);
        if (script.startsWith("fail:"))
            return std::unexpected(AutomationError::failed("Shell script", script.mid(5)));
        if (script == "block") {
            std::mutex mutex;
            std::condition_variable_any never;
            std::unique_lock lock(mutex);
            // The predicate stays false, so only a stop request ends this wait. With a token that
            // has no stop source it would never return.
            never.wait(lock, stop, [] { return false; });
            return std::unexpected(AutomationError::failed("Shell script", "stopped (signal 15)"));
        }
        if (script.startsWith("stubborn:")) {
            // "stubborn:200" sleeps 200 ms, logs a second line and succeeds, even if a stop was
            // requested meanwhile. Text that is not a number becomes 0, meaning no delay.
            std::this_thread::sleep_for(std::chrono::milliseconds(script.mid(9).toInt()));
            record("stubborn done");
        }
        return {};
    }

private:
    ActionResult record(const QString &call)
    {
        std::lock_guard lock(m_mutex);
        m_calls.append(call);
        return {};
    }

    mutable std::mutex m_mutex;
    QStringList m_calls;
};

} // namespace vorlune::testing
