#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <expected>
#include <functional>
#include <optional>
#include <stop_token>
#include <sys/types.h>

namespace vorlune {

class ChildSessions;

// Runs one child process to its end. The child starts in a session of its own
// with /dev/null as standard input and output; the tail of its error output is
// kept. It dies with the program, and its session is held (ChildSessions):
// cancelling signals the whole session, and whatever is left in it when the
// child ends is terminated, so no grandchild outlives the action or holds its
// pipe open, even one that left the child's process group. A program meant to
// outlive it starts a session of its own (setsid).
class ChildProcess {
public:
    struct Options {
        // Cancelling the stop token sends SIGTERM to the session, SIGKILL this much later.
        std::chrono::milliseconds killDelay{1000};
        // How long the readers may go on after the child's end before the outcome is decided.
        std::chrono::milliseconds readerGrace{500};
        // Only the last this many bytes of error output are kept (the first, of a
        // child whose group is left running: it writes to a file of that size).
        qsizetype errorOutputLimit = 64 * 1024;
        // When set, a child still running after this long is left running and
        // counted as started; the stop token is then ignored.
        std::optional<std::chrono::milliseconds> detachAfter;
        // For launchers whose children are meant to stay: nothing in the session
        // is signalled when the child ends, at quit or after a crash.
        bool leaveGroupRunning = false;
    };

    struct Ending {
        enum class How { exited, signalled, stillRunning };
        How how = How::exited;
        int code = 0;            // exit status or signal number
        QByteArray errorOutput;  // empty unless the error output was read to its end
        bool errorOutputCut = false;      // its start was dropped
        bool errorOutputCutAtEnd = false; // what came after it was refused

        bool succeeded() const { return how == How::exited && code == 0; }
        // "exit 3", "stopped (signal 9)".
        QString summary() const;
        // The trimmed error output, saying so when its start was cut; empty when there is none.
        QString errorText() const;
    };

    struct NotRun {
        bool cancelled = false; // cancelled before launch; otherwise the launch failed
        QString description;
    };

    // Blocks the calling thread until the child has ended (or was left running).
    // onLaunch is called with the child's id right after a successful launch. The
    // child's session is held in `sessions`, which must outlive what it reaps.
    static std::expected<Ending, NotRun> run(ChildSessions &sessions, const QString &executable,
                                             const QStringList &arguments, std::stop_token stop,
                                             const std::function<void(pid_t)> &onLaunch, const Options &options);
    static std::expected<Ending, NotRun> run(ChildSessions &sessions, const QString &executable,
                                             const QStringList &arguments, std::stop_token stop = {},
                                             const std::function<void(pid_t)> &onLaunch = {})
    {
        return run(sessions, executable, arguments, std::move(stop), onLaunch, Options{});
    }
};

} // namespace vorlune
