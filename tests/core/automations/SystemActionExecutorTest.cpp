/*
 * Exercises the real executor with real child processes: shell scripts, handlers for opening files
 * and links, and desktop entries, all written to a temporary folder. Most checks compare the text
 * of the failure, which failure() and shell() extract from the result. Tests of cancellation let
 * the script touch a "ready" file first, so the stop arrives at a known point. Tests of leftover
 * processes give each sleep a unique duration and look for it in /proc. Timings such as killDelay
 * and openGrace are fields of the executor that a test sets before the call.
 */
#include "core/automations/SystemActionExecutor.h"

#include "core/automations/ChildSessions.h"

#include "ProcessTable.h"
#include "platform/fake/SilentNotificationSender.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <csignal>
#include <thread>
#include <unistd.h>

using namespace vorlune;
using namespace std::chrono_literals;
using vorlune::testing::eventually;
using vorlune::testing::processesWith;
using vorlune::testing::uniqueSleepSeconds;

namespace {

class SystemActionExecutorTest : public ::testing::Test {
protected:
    SystemActionExecutorTest() : scheduler(sender), executor(scheduler, children) {}

    // Maps both outcomes to text, so one comparison covers success and failure and a mismatch
    // prints the actual message.
    QString failure(const ActionResult &result) { return result ? QString("succeeded") : result.error().description(); }
    QString shell(const QString &script) { return failure(executor.runShell(script, {})); }

    // Cancels the shell command once it has touched the file "ready".
    ActionResult shellCancelledWhenReady(const QString &script)
    {
        std::stop_source stop;
        // runShell blocks this thread until the child ends, so the stop has to come from another
        // one. If "ready" never appears, the stop is requested after 10 s anyway and the test does
        // not hang.
        std::thread canceller([&] {
            eventually([&] { return QFile::exists(dir.filePath("ready")); }, 10s);
            stop.request_stop();
        });
        ActionResult result = executor.runShell(script, stop.get_token());
        // The thread uses the local stop source by reference, so it has to finish before this
        // method returns.
        canceller.join();
        return result;
    }
    // Ends in "; " so that more commands can follow. Put it after any trap in the script, or the
    // stop may arrive before the trap is set.
    QString ready() const { return "touch '" + dir.filePath("ready") + "'; "; }

    QString makeScript(const QString &name, const QByteArray &body)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("#!/bin/sh\n" + body);
        // The script is started by its path, so it needs the execute permission as well as its #!
        // line. The file is flushed and closed when it goes out of scope on return.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    QTemporaryDir dir;
    fake::SilentNotificationSender sender;
    // Members are built in the order they are declared: the scheduler needs the sender, and the
    // executor needs the scheduler and the children. They are destroyed in reverse, so the
    // executor goes first.
    NotificationScheduler scheduler;
    ChildSessions children;
    SystemActionExecutor executor;
};

} // namespace

TEST_F(SystemActionExecutorTest, ShellFailuresSayWhatTheCommandSaidOrHowItEnded)
{
    // The reason is the error output with its outer whitespace trimmed; if nothing is left, it is
    // the exit code or signal. So "  two\nlines \n" becomes "two\nlines", with the inner line
    // break kept, while blank error output falls back to "exit 5". Standard output is not quoted,
    // and error output does not turn exit 0 into a failure.
    const std::vector<std::pair<QString, QString>> cases{
        {"exit 3", "Shell script failed: exit 3"},
        {"echo 'no such thing' >&2; exit 1", "Shell script failed: no such thing"},
        {"echo visible; exit 2", "Shell script failed: exit 2"},
        {"echo '  ' >&2; echo >&2; exit 5", "Shell script failed: exit 5"},
        {"printf '  two\\nlines \\n' >&2; exit 1", "Shell script failed: two\nlines"},
        {"kill -9 $$", "Shell script failed: stopped (signal 9)"},
        {"echo warning >&2; exit 0", "succeeded"},
        {"true", "succeeded"},
    };
    for (const auto &[script, expected] : cases) {
        SCOPED_TRACE(script.toStdString());
        EXPECT_EQ(shell(script), expected);
    }
}

TEST_F(SystemActionExecutorTest, ChildrenReadNothingFromStandardInput)
{
    // cat returns at once because its input is empty. The link target goes to the error output and
    // the script exits with 1, since only a failure carries text back to the test.
    EXPECT_EQ(shell("cat; readlink /proc/self/fd/0 >&2; exit 1"), "Shell script failed: /dev/null");
}

TEST_F(SystemActionExecutorTest, RecordsTheLastChildLaunched)
{
    EXPECT_FALSE(executor.lastProcessId());
    ASSERT_TRUE(executor.runShell("true", {}));
    EXPECT_GT(executor.lastProcessId().value_or(0), 0);
}

TEST_F(SystemActionExecutorTest, CancellingBeforeTheLaunchStartsNothing)
{
    std::stop_source stop;
    // Requested before the call, so the token is already stopped when runShell first sees it. The
    // missing process id and the missing file both show that no child ran.
    stop.request_stop();
    const ActionResult result = executor.runShell("touch " + dir.filePath("ran"), stop.get_token());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), AutomationError::cancelled());
    EXPECT_FALSE(executor.lastProcessId());
    EXPECT_FALSE(QFile::exists(dir.filePath("ran")));
}

TEST_F(SystemActionExecutorTest, CancellingStopsTheChildWithSigterm)
{
    // The sleep lasts over 1000 s, so only the signal can end this script within the test.
    EXPECT_EQ(failure(shellCancelledWhenReady(ready() + "sleep " + uniqueSleepSeconds())),
              "Shell script failed: stopped (signal 15)");
}

TEST_F(SystemActionExecutorTest, AChildThatIgnoresSigtermIsKilledAfterTheDelay)
{
    // Checks the default before shortening it, so a changed default is noticed here.
    EXPECT_EQ(executor.processOptions.killDelay, 1000ms);
    executor.processOptions.killDelay = 300ms;
    const auto start = std::chrono::steady_clock::now();
    // The trap comes before "ready", so SIGTERM is already ignored when the stop arrives, by the
    // shell and by the sleep that inherits the setting. If only the sleep were killed, the shell
    // would go on to exit 0 and the result would read "succeeded".
    const ActionResult result = shellCancelledWhenReady("trap '' TERM; " + ready() + "sleep " + uniqueSleepSeconds() + "; exit 0");
    EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
    EXPECT_EQ(failure(result), "Shell script failed: stopped (signal 9)");
}

TEST_F(SystemActionExecutorTest, CancellingLeavesNoGrandchildBehind)
{
    executor.processOptions.killDelay = 300ms;
    const QString marker = uniqueSleepSeconds();
    // Starts two background jobs: a plain sleep that SIGTERM ends, and a subshell that ignores
    // SIGTERM and has to be killed. Both carry the same marker, so a count of zero covers them
    // both.
    const ActionResult result =
        shellCancelledWhenReady("sleep " + marker + " & (trap '' TERM; " + ready() + "sleep " + marker + ") & wait");
    EXPECT_FALSE(result);
    EXPECT_TRUE(eventually([&] { return processesWith("sleep " + marker) == 0; }));
}

TEST_F(SystemActionExecutorTest, ABackgroundJobNeitherHoldsTheOutcomeNorSurvivesIt)
{
    executor.processOptions.killDelay = 300ms;
    const QString marker = uniqueSleepSeconds();
    const auto start = std::chrono::steady_clock::now();
    // The shell exits at once, but both jobs inherit its error output and keep it open. An
    // executor that read until the end of that output would wait for the sleeps.
    EXPECT_EQ(shell("sleep " + marker + " & (trap '' TERM; sleep " + marker + ") & exit 1"),
              "Shell script failed: exit 1");
    // Held by its jobs, the outcome would wait out their thousand seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 60s);
    EXPECT_TRUE(eventually([&] { return processesWith("sleep " + marker) == 0; }));
}

TEST_F(SystemActionExecutorTest, ErrorOutputIsCappedToItsEndAndSaysSo)
{
    // Writes 300000 characters, far over the cap of 65536 bytes, and then a last line. The start
    // is dropped, so the reason keeps the end, where a command usually says why it failed.
    const QString reason =
        shell("head -c 300000 /dev/zero | tr '\\0' x >&2; printf '\\nthe end' >&2; exit 1");
    EXPECT_TRUE(reason.startsWith("Shell script failed: (error output cut to its last 64 KiB) xxx"));
    EXPECT_TRUE(reason.endsWith("x\nthe end"));
    // The 100 spare characters leave room for the failure prefix and the note about the cut, 59
    // characters together.
    EXPECT_LE(reason.size(), 64 * 1024 + 100);
}

TEST_F(SystemActionExecutorTest, AChattyScriptIsReadAsFastAsItWrites)
{
    // 100 MB of error output: read in pauses it outlasted the 30 s an action may
    // take. It is read in about the time the same writer takes to write it
    // nowhere, timed by the script alongside it, so that both meet the same
    // neighbours: on a busy machine both slow down together.
    const QString writer = "head -c 100000000 /dev/zero | tr '\\0' x";
    const QString times = "'" + dir.filePath("times") + "'";
    const auto started = std::chrono::steady_clock::now();
    // The background group stamps the time before and after writing to /dev/null, while the same
    // writer feeds the error output in the foreground. The wait makes sure the second stamp is in
    // the file before the script ends.
    const QString reason = shell("date +%s%N >" + times + "; (" + writer + " >/dev/null; date +%s%N >>" + times + ") & "
                                 + writer + " >&2; wait; printf '\\nthe end' >&2; exit 1");
    const auto read = std::chrono::steady_clock::now() - started;
    QFile stamps(dir.filePath("times"));
    ASSERT_TRUE(stamps.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = stamps.readAll().trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2);
    // Each stamp is in nanoseconds since the epoch, so their difference is the time the writer
    // took on its own.
    const std::chrono::nanoseconds nowhere(lines[1].toLongLong() - lines[0].toLongLong());
    // If writing nowhere took 200 ms, reading may take up to 4 * 0.2 + 5 = 5.8 s. The fixed 5 s
    // keep a very fast writer from making the limit too tight.
    EXPECT_LT(read, 4 * nowhere + 5s) << std::chrono::duration_cast<std::chrono::milliseconds>(read).count()
                                      << " ms read, " << std::chrono::duration_cast<std::chrono::milliseconds>(nowhere).count()
                                      << " ms written nowhere";
    EXPECT_TRUE(reason.startsWith("Shell script failed: (error output cut to its last 64 KiB) xxx"));
    EXPECT_TRUE(reason.endsWith("x\nthe end"));
}

TEST_F(SystemActionExecutorTest, AHandlerThatWritesOnKeepsNoMoreThanTheCapAndNoExtraDescriptor)
{
    const QString marker = uniqueSleepSeconds();
    // The handler writes a million bytes, touches "wrote" and then becomes the sleep through exec.
    // The sleep keeps the same process and open descriptors, so finding it by its marker leads to
    // what the handler holds.
    executor.openCommand = makeScript("chatty", "head -c 1000000 /dev/zero | tr '\\0' x >&2; touch '"
                                                    + dir.filePath("wrote").toUtf8() + "'; exec sleep "
                                                    + marker.toUtf8() + "\n");
    // The handler outlives this grace period, so openUrl returns success while it is still
    // running.
    executor.openGrace = 100ms;
    EXPECT_TRUE(executor.openUrl("https://example.com", {}));
    ASSERT_TRUE(eventually([&] { return QFile::exists(dir.filePath("wrote")); }, 10s));
    const QList<int> handlers = vorlune::testing::processIdsWith("sleep " + marker);
    ASSERT_EQ(handlers.size(), 1);
    // Gives the size of each error output file that a process holds open, one entry per
    // descriptor, found by the link targets under /proc.
    const auto errorFiles = [](const QString &process) {
        QList<qint64> sizes;
        const QString fds = "/proc/" + process + "/fd";
        // QDir lists a link whose target has no path any more only with the System flag.
        for (const QString &fd : QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            char target[256] = {};
            const QByteArray link = QFile::encodeName(fds + "/" + fd);
            // readlink adds no terminating zero. The buffer starts zeroed and its last byte is
            // left out of the size passed, so the text is always terminated.
            if (::readlink(link.constData(), target, sizeof target - 1) > 0
                && QByteArray(target).contains("vorlune-error-output"))
                sizes.append(QFileInfo(fds + "/" + fd).size());
        }
        return sizes;
    };
    // The handler holds its error output as its standard error alone, and no more than the cap of it.
    const QList<qint64> held = errorFiles(QString::number(handlers[0]));
    ASSERT_EQ(held.size(), 1);
    EXPECT_LE(held[0], 64 * 1024);
    // "self" is the test process: once openUrl has returned, the executor must not keep a
    // descriptor of its own on the file.
    EXPECT_TRUE(errorFiles("self").isEmpty());
    ::kill(handlers[0], SIGKILL);
}

TEST_F(SystemActionExecutorTest, ShortcutsAndAppleScriptFailClearlyOnLinux)
{
    EXPECT_EQ(failure(executor.runShortcut("Set Focus", {})), "Shortcut failed: Shortcuts are not available on Linux");
    EXPECT_EQ(failure(executor.runAppleScript("beep", {})), "AppleScript failed: AppleScript is not available on Linux");
}

TEST_F(SystemActionExecutorTest, OpeningAPathThatIsMissingShowsTheExpandedPath)
{
    // The message has the home folder in place of "~", so the user sees which path was really
    // looked up.
    EXPECT_EQ(failure(executor.openPath("~/surely-missing-91c4", {})),
              "Open failed: " + QDir::homePath() + "/surely-missing-91c4 does not exist");
    EXPECT_EQ(failure(executor.openUrl("", {})), "Open URL failed: not a URL");
}

TEST_F(SystemActionExecutorTest, OpeningReportsWhatTheDefaultHandlerSays)
{
    // Creates an empty file. openPath reports a missing path itself, so without the file the
    // handler's own message would never be seen.
    QFile(dir.filePath("file.txt")).open(QIODevice::WriteOnly);
    // A handler that ends is waited for; one still starting on a busy machine
    // would count as one that stays.
    executor.openGrace = 30s;
    // The handler gets the path or URL as its first argument. The single quotes stand inside
    // double quotes, so the shell still expands $1 and prints the quotes around it.
    executor.openCommand = makeScript("fails", "echo \"no method available for opening '$1'\" >&2; exit 4\n");
    EXPECT_EQ(failure(executor.openPath(dir.filePath("file.txt"), {})),
              "Open failed: no method available for opening '" + dir.filePath("file.txt") + "'");
    EXPECT_EQ(failure(executor.openUrl("https://example.com", {})),
              "Open URL failed: no method available for opening 'https://example.com'");
    executor.openCommand = makeScript("silent", "exit 3\n");
    // With no error output to quote, the reason names the command and its exit code instead.
    EXPECT_EQ(failure(executor.openUrl("https://example.com", {})),
              "Open URL failed: no application opened it (" + executor.openCommand + " exit 3)");

    executor.openCommand = makeScript("opens", "echo \"$1\" > " + dir.filePath("opened").toUtf8() + "\n");
    EXPECT_TRUE(executor.openPath(dir.filePath("file.txt"), {}));
    // A handler that stays in the foreground has opened what it was given.
    executor.openCommand = makeScript("stays", "sleep 0.5\n");
    // The handler sleeps for 500 ms, ten times the grace period, so it is still running when
    // openUrl decides.
    executor.openGrace = 50ms;
    EXPECT_TRUE(executor.openUrl("https://example.com", {}));
}

TEST_F(SystemActionExecutorTest, WhatTheDefaultHandlerStartsKeepsRunning)
{
    const QString marker = uniqueSleepSeconds();
    // Unlike a shell script's background jobs, what a handler leaves running is the application
    // the user asked for, so it has to survive the handler's exit.
    executor.openCommand = makeScript("spawns", "sleep " + marker.toUtf8() + " & echo started >&2; exit 0\n");
    EXPECT_TRUE(executor.openUrl("https://example.com", {}));
    // Until its sleep has started, then a while longer for anything that would end it.
    EXPECT_TRUE(eventually([&] { return processesWith("sleep " + marker) == 1; }, 10s));
    eventually([] { return false; }, 200ms);
    const QList<int> survivors = vorlune::testing::processIdsWith("sleep " + marker);
    EXPECT_EQ(survivors.size(), 1);
    // Nothing else ends these sleeps, and they would outlast the test by more than 1000 s.
    for (const int pid : survivors)
        ::kill(pid, SIGKILL);
}

TEST_F(SystemActionExecutorTest, OpensApplicationsByTheirDesktopEntry)
{
    QDir().mkpath(dir.filePath("applications/sub"));
    const auto entry = [&](const QString &file, const QByteArray &body) {
        QFile f(dir.filePath("applications/" + file));
        f.open(QIODevice::WriteOnly);
        f.write("[Desktop Entry]\nType=Application\nName=Tool\n" + body);
    };
    const QString marker = dir.filePath("launched");
    // The quotes pass through three layers. C++ leaves two backslashes before each inner quote in
    // the file, the entry's string escapes reduce them to one, and the Exec quoting removes that,
    // so the shell runs echo "$0". %U stands for URLs and gives nothing here.
    entry("tool.desktop", "Exec=/bin/sh -c \"echo \\\\\"$0\\\\\" > " + marker.toUtf8() + "\" %U\n");
    entry("sub/nested.desktop", "Exec=/bin/sh -c \"touch " + marker.toUtf8() + "-nested\"\n");
    entry("hidden.desktop", "Exec=/bin/true\nHidden=true\n");
    entry("tryexec.desktop", "Exec=/bin/true\nTryExec=/surely/missing/tool\n");
    entry("missing.desktop", "Exec=/surely/missing/tool\n");
    executor.applicationFolders = {dir.filePath("applications")};

    EXPECT_TRUE(executor.openApp("tool", {}));
    EXPECT_TRUE(eventually([&] { return QFile::exists(marker); }));
    // An entry in a subfolder is known by its path with dashes for slashes, so sub/nested.desktop
    // has the id "sub-nested".
    EXPECT_TRUE(executor.openApp("sub-nested", {}));
    EXPECT_TRUE(eventually([&] { return QFile::exists(marker + "-nested"); }));
    // Three ways to count as not installed: no entry at all, an entry marked Hidden, and one whose
    // TryExec program does not exist.
    for (const QString id : {"com.apple.Safari", "hidden", "tryexec"}) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_EQ(failure(executor.openApp(id, {})), "Open app failed: " + id + " is not installed");
    }
    // This entry has no TryExec, so it counts as installed and the failure appears only when the
    // program is started.
    EXPECT_TRUE(failure(executor.openApp("missing", {})).startsWith("Could not start /surely/missing/tool"));
}

TEST_F(SystemActionExecutorTest, SessionsGoToTheCallbackWithTheirName)
{
    // No callback is set yet, and the session action still has to succeed.
    EXPECT_TRUE(executor.session(AutomationAction::SessionOp::start, QString("Focus"), {}));
    std::vector<std::pair<AutomationAction::SessionOp, std::optional<QString>>> received;
    executor.onSession = [&](AutomationAction::SessionOp op, const std::optional<QString> &name) {
        received.emplace_back(op, name);
    };
    EXPECT_TRUE(executor.session(AutomationAction::SessionOp::stop, std::nullopt, {}));
    EXPECT_TRUE(executor.session(AutomationAction::SessionOp::start, QString("Focus"), {}));
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0], std::pair(AutomationAction::SessionOp::stop, std::optional<QString>()));
    EXPECT_EQ(received[1], std::pair(AutomationAction::SessionOp::start, std::optional<QString>("Focus")));
}

TEST_F(SystemActionExecutorTest, APomodoroSchedulesOneBreakNotification)
{
    // 25 minutes of work give a delay of 25 * 60 = 1500 seconds.
    const ScheduledNotification expected{"vorlune.pomodoro", "Break time",
                                         "Time to stretch and rest your eyes for 5 minutes.", 1500};
    EXPECT_EQ(SystemActionExecutor::breakNotification(25, 5), expected);
    // Zero or negative minutes are raised to a delay of 1 second.
    EXPECT_EQ(SystemActionExecutor::breakNotification(0, 5).delaySeconds, 1);
    EXPECT_EQ(SystemActionExecutor::breakNotification(-3, 5).delaySeconds, 1);
    EXPECT_EQ(SystemActionExecutor::breakNotification(25, 1).body, "Time to stretch and rest your eyes for 1 minutes.");

    EXPECT_TRUE(executor.startPomodoro(25, 5, {}));
    EXPECT_TRUE(executor.startPomodoro(50, 10, {}));
    // Both breaks carry the id "vorlune.pomodoro", so the second replaces the first. Real delays
    // of 25 and 50 minutes keep either from coming due during the test.
    EXPECT_EQ(scheduler.pendingCount(), 1);
    EXPECT_EQ(scheduler.pending("vorlune.pomodoro"), SystemActionExecutor::breakNotification(50, 10));
}
