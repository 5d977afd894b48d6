#include "core/automations/ChildProcess.h"

#include "core/automations/ChildReaper.h"
#include "core/automations/ChildSessions.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/uio.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace vorlune {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Error output is read as fast as any script writes it; only a flood beyond this
// many bytes a second, of which no more than the tail is kept anyway, waits on
// its pipe, so that it costs the program little.
constexpr double floodBytesPerSecond = 256.0 * 1024 * 1024;
// How much is read at one wake; the pipe is made this large where the system allows.
constexpr qsizetype readRound = 1024 * 1024;

QString errnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Shared by the running routine and the cancellation handler.
struct Launch {
    std::mutex lock;
    bool started = false;
    bool cancelled = false;
    bool ended = false;
    pid_t pid = -1;
    int wakeFd = -1;
};

// Starts a child in a session of its own. Everything it needs is prepared
// before the fork: between fork and exec the child only makes system calls.
class Spawn {
public:
    // Returns 0 or the error number. `mark` ("NAME=value") joins the child's environment.
    // `forked` runs in the program once the child exists and before it runs
    // anything of its own; the child waits for it.
    static int start(pid_t &pid, const QString &executable, const QStringList &arguments, QByteArray mark,
                     int outFd, int errFd, bool dieWithParent, const std::function<void(pid_t)> &forked)
    {
        const QByteArray path = QFile::encodeName(executable);
        std::vector<QByteArray> storage{path};
        for (const QString &argument : arguments)
            storage.push_back(argument.toUtf8());
        std::vector<char *> argv;
        for (QByteArray &bytes : storage)
            argv.push_back(bytes.data());
        argv.push_back(nullptr);

        // The environment, with this run's mark on every child.
        const QByteArray markName = QByteArray(ChildSessions::environmentName) + '=';
        std::vector<char *> envp;
        for (char **entry = environ; *entry; ++entry) {
            if (std::strncmp(*entry, markName.constData(), size_t(markName.size())) != 0)
                envp.push_back(*entry);
        }
        envp.push_back(mark.data());
        envp.push_back(nullptr);

        // A child runs nothing of its own until every write end of its go pipe is
        // closed. A child another thread forked meanwhile holds copies of the open
        // ones until it runs, and two such children would wait on each other for
        // ever: one spawn at a time, until the parent has let its child go.
        static std::mutex spawning;
        std::unique_lock oneAtATime(spawning);
        int report[2];
        if (::pipe2(report, O_CLOEXEC) != 0)
            return errno;
        int go[2];
        if (::pipe2(go, O_CLOEXEC) != 0) {
            const int error = errno;
            ::close(report[0]);
            ::close(report[1]);
            return error;
        }
        const pid_t parent = ::getpid();
        pid = ::fork();
        if (pid < 0) {
            const int error = errno;
            for (const int fd : {report[0], report[1], go[0], go[1]})
                ::close(fd);
            return error;
        }
        if (pid == 0) {
            // Nothing of the child's own runs before the program has taken note of it.
            ::close(go[1]);
            char byte;
            while (::read(go[0], &byte, 1) < 0 && errno == EINTR) {
            }
            // A child of a program that ends, even by a crash, ends with it.
            if (dieWithParent && (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent))
                ::_exit(127);
            ::setsid();
            struct sigaction byDefault{};
            byDefault.sa_handler = SIG_DFL;
            for (int signal = 1; signal < NSIG; ++signal)
                ::sigaction(signal, &byDefault, nullptr);
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            const int input = ::open("/dev/null", O_RDONLY);
            if (input < 0 || ::dup2(input, STDIN_FILENO) < 0 || ::dup2(outFd, STDOUT_FILENO) < 0
                || ::dup2(errFd, STDERR_FILENO) < 0) {
                const int error = errno;
                [[maybe_unused]] const auto written = ::write(report[1], &error, sizeof error);
                ::_exit(127);
            }
            ::execve(path.constData(), argv.data(), envp.data());
            const int error = errno;
            [[maybe_unused]] const auto written = ::write(report[1], &error, sizeof error);
            ::_exit(127);
        }
        ::close(report[1]);
        ::close(go[0]);
        forked(pid);
        ::close(go[1]);
        oneAtATime.unlock();
        int error = 0;
        ssize_t count;
        do
            count = ::read(report[0], &error, sizeof error);
        while (count < 0 && errno == EINTR);
        ::close(report[0]);
        if (count == sizeof error) {
            ::waitpid(pid, nullptr, 0);
            return error;
        }
        return 0;
    }
};

// The last bytes of an output, kept in a ring the reads go straight into: what
// falls off its start is never copied.
class OutputTail {
public:
    explicit OutputTail(qsizetype capacity) : m_ring(std::max<qsizetype>(capacity, 1), Qt::Uninitialized) {}

    // Reads what the descriptor has, at most one ring's worth; the read's result.
    ssize_t readFrom(int fd)
    {
        const qsizetype size = m_ring.size();
        iovec parts[2] = {{m_ring.data() + m_end, size_t(size - m_end)}, {m_ring.data(), size_t(m_end)}};
        const ssize_t count = ::readv(fd, parts, m_end == 0 ? 1 : 2);
        if (count > 0) {
            m_total += count;
            m_end = qsizetype((m_end + count) % size);
        }
        return count;
    }

    bool isCut() const { return m_total > m_ring.size(); }

    QByteArray bytes() const
    {
        if (!isCut())
            return m_ring.left(m_total);
        return m_ring.mid(m_end) + m_ring.left(m_end);
    }

private:
    QByteArray m_ring;
    qsizetype m_end = 0;
    qint64 m_total = 0;
};

} // namespace

QString ChildProcess::Ending::summary() const
{
    switch (how) {
    case How::exited: return QStringLiteral("exit %1").arg(code);
    case How::signalled: return QStringLiteral("stopped (signal %1)").arg(code);
    case How::stillRunning: return QStringLiteral("still running");
    }
    return {};
}

QString ChildProcess::Ending::errorText() const
{
    qsizetype start = 0;
    if (errorOutputCut) {
        // The cut may have split a character: start at the next whole one.
        while (start < errorOutput.size() && (uchar(errorOutput[start]) & 0xC0) == 0x80)
            ++start;
    }
    const QString text = QString::fromUtf8(errorOutput.mid(start)).trimmed();
    if (text.isEmpty())
        return text;
    if (errorOutputCutAtEnd)
        return text + QStringLiteral(" (error output cut after its first %1 KiB)").arg(errorOutput.size() / 1024);
    if (!errorOutputCut)
        return text;
    return QStringLiteral("(error output cut to its last %1 KiB) ").arg(errorOutput.size() / 1024) + text;
}

namespace {

// One run of ChildProcess::run(), in its three stages: setting up the outputs and
// starting the child, waiting for its end while reading its error output, and
// deciding the outcome. Lives on the stack of the call, on the calling thread.
class ChildRun {
public:
    using Ending = ChildProcess::Ending;
    using NotRun = ChildProcess::NotRun;

    ChildRun(ChildSessions &sessions, const ChildProcess::Options &options)
        : m_sessions(sessions), m_options(options), m_errorTail(options.errorOutputLimit)
    {
    }

    // Opens the outputs and starts the child; what went wrong when it did not start.
    std::optional<NotRun> start(const QString &executable, const QStringList &arguments, std::stop_token stop,
                                const std::function<void(pid_t)> &onLaunch);
    // Until the child has ended and its error output is read, or it is left running.
    Ending waitForEnd();
    // The error output kept, and the child's session ended or handed to the reaper.
    Ending outcome(Ending ending);

private:
    std::optional<NotRun> openOutputs();
    void drainErrors();
    void closeAll()
    {
        closeFd(m_output), closeFd(m_errPipe[0]), closeFd(m_errPipe[1]);
        closeFd(m_launch.wakeFd);
        closeFd(m_errorMemory);
    }

    ChildSessions &m_sessions;
    const ChildProcess::Options &m_options;
    int m_output = -1;
    int m_errPipe[2] = {-1, -1};
    // Children that may outlive the call write their error output to memory
    // rather than to a pipe, which would break under them once it is closed.
    int m_errorMemory = -1;
    Launch m_launch;
    std::optional<std::stop_callback<std::function<void()>>> m_onCancel;
    int m_pidfd = -1;

    OutputTail m_errorTail;
    bool m_exited = false;
    std::optional<SteadyClock::time_point> m_endedAt;
    std::optional<SteadyClock::time_point> m_killAt;
    std::optional<SteadyClock::time_point> m_nextErrorRead;
};

std::optional<ChildProcess::NotRun> ChildRun::openOutputs()
{
    // Standard output goes nowhere: nothing reads it, so nothing is spent on it.
    m_output = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (m_options.leaveGroupRunning) {
        // Sized once and sealed: a child that writes on and on for as long as it
        // runs meets a full file, not a program whose memory grows with it.
        m_errorMemory = ::memfd_create("vorlune-error-output", MFD_CLOEXEC | MFD_ALLOW_SEALING);
        if (m_errorMemory >= 0
            && (::ftruncate(m_errorMemory, off_t(m_options.errorOutputLimit)) != 0
                || ::fcntl(m_errorMemory, F_ADD_SEALS, F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL) != 0))
            closeFd(m_errorMemory);
        m_errPipe[1] = m_errorMemory >= 0 ? ::fcntl(m_errorMemory, F_DUPFD_CLOEXEC, 0) : -1;
    } else if (::pipe2(m_errPipe, O_CLOEXEC) != 0) {
        m_errPipe[0] = m_errPipe[1] = -1;
    } else {
        ::fcntl(m_errPipe[0], F_SETFL, O_NONBLOCK);
        ::fcntl(m_errPipe[1], F_SETPIPE_SZ, int(readRound));
    }
    if (m_output < 0 || m_errPipe[1] < 0) {
        const int error = errno;
        closeFd(m_output), closeFd(m_errPipe[0]), closeFd(m_errPipe[1]), closeFd(m_errorMemory);
        return NotRun{false, errnoText(error)};
    }
    return std::nullopt;
}

std::optional<ChildProcess::NotRun> ChildRun::start(const QString &executable, const QStringList &arguments,
                                                    std::stop_token stop, const std::function<void(pid_t)> &onLaunch)
{
    if (auto failed = openOutputs())
        return failed;
    m_launch.wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);

    if (!m_options.detachAfter) {
        m_onCancel.emplace(stop, std::function<void()>([&launch = m_launch] {
            std::lock_guard lock(launch.lock);
            launch.cancelled = true;
            // The whole session, with what left the child's process group.
            if (launch.started && !launch.ended)
                ChildSessions::signalSession(launch.pid, SIGTERM);
            const eventfd_t one = 1;
            [[maybe_unused]] const auto written = ::write(launch.wakeFd, &one, sizeof one);
        }));
    }

    {
        std::lock_guard lock(m_launch.lock);
        if (m_launch.cancelled) {
            m_onCancel.reset();
            closeAll();
            return NotRun{true, QStringLiteral("cancelled")};
        }
        // Launchers' children are meant to stay: they neither die with the
        // program nor count as its sessions.
        const bool held = !m_options.leaveGroupRunning && !m_options.detachAfter;
        const ChildSessions::Spawning spawning(m_sessions);
        // On the record before the child runs: a crash of the program at any
        // point after can never leave the child's session unknown.
        const bool recorded = !m_options.leaveGroupRunning;
        const int error = Spawn::start(m_launch.pid, executable, arguments, m_sessions.environmentEntry(), m_output,
                                       m_errPipe[1], held, [&](pid_t pid) { m_sessions.started(pid, recorded); });
        if (error != 0) {
            m_sessions.ended(m_launch.pid);
            m_onCancel.reset();
            closeAll();
            return NotRun{false, QStringLiteral("%1: %2").arg(executable, errnoText(error))};
        }
        m_launch.started = true;
        m_pidfd = int(::syscall(SYS_pidfd_open, m_launch.pid, 0));
        if (onLaunch)
            onLaunch(m_launch.pid);
    }
    closeFd(m_output);
    closeFd(m_errPipe[1]);
    return std::nullopt;
}

void ChildRun::drainErrors()
{
    qsizetype round = 0;
    while (round < readRound) {
        const ssize_t count = m_errorTail.readFrom(m_errPipe[0]);
        if (count > 0) {
            round += count;
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        if (count == 0 || errno != EAGAIN)
            closeFd(m_errPipe[0]);
        break;
    }
    if (m_errPipe[0] >= 0 && m_errorTail.isCut())
        m_nextErrorRead = SteadyClock::now()
            + std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(round / floodBytesPerSecond));
}

ChildProcess::Ending ChildRun::waitForEnd()
{
    Ending ending;
    const auto started = SteadyClock::now();
    for (;;) {
        const auto now = SteadyClock::now();
        if (m_exited && (m_errPipe[0] < 0 || now >= *m_endedAt + m_options.readerGrace))
            break;
        if (!m_exited && m_options.detachAfter && now >= started + *m_options.detachAfter) {
            ending.how = Ending::How::stillRunning;
            break;
        }
        if (!m_exited && m_killAt && now >= *m_killAt) {
            ChildSessions::signalSession(m_launch.pid, SIGKILL);
            m_killAt.reset();
        }
        const bool errorsPaused = m_nextErrorRead && now < *m_nextErrorRead;
        std::optional<SteadyClock::time_point> wakeAt;
        const auto earliest = [&](std::optional<SteadyClock::time_point> t) {
            if (t && (!wakeAt || *t < *wakeAt))
                wakeAt = t;
        };
        if (m_exited)
            earliest(*m_endedAt + m_options.readerGrace);
        if (!m_exited && m_killAt)
            earliest(m_killAt);
        if (!m_exited && m_options.detachAfter)
            earliest(started + *m_options.detachAfter);
        if (errorsPaused)
            earliest(m_nextErrorRead);
        int timeout =
            wakeAt ? int(std::max<qint64>(0, std::chrono::ceil<std::chrono::milliseconds>(*wakeAt - now).count())) : -1;
        // Without a pidfd (an old kernel) the child's end is found by looking often.
        if (m_pidfd < 0 && !m_exited)
            timeout = timeout < 0 ? 20 : std::min(timeout, 20);

        pollfd fds[3] = {{m_launch.wakeFd, POLLIN, 0},
                         {m_exited ? -1 : m_pidfd, POLLIN, 0},
                         {errorsPaused ? -1 : m_errPipe[0], POLLIN, 0}};
        if (::poll(fds, 3, timeout) < 0 && errno != EINTR)
            break;
        if (fds[0].revents & POLLIN) {
            eventfd_t drained;
            [[maybe_unused]] const auto read = ::read(m_launch.wakeFd, &drained, sizeof drained);
            if (!m_killAt && !m_exited)
                m_killAt = SteadyClock::now() + m_options.killDelay;
        }
        if (fds[2].revents)
            drainErrors();
        if (fds[1].revents || (m_pidfd < 0 && !m_exited)) {
            siginfo_t info{};
            // WNOWAIT leaves the zombie in place: its id, and so the session id, stay reserved.
            if (::waitid(P_PID, id_t(m_launch.pid), &info, WEXITED | WNOWAIT | WNOHANG) == 0 && info.si_pid != 0) {
                std::lock_guard lock(m_launch.lock);
                m_launch.ended = true;
                m_exited = true;
                m_endedAt = SteadyClock::now();
                ending.how = info.si_code == CLD_EXITED ? Ending::How::exited : Ending::How::signalled;
                ending.code = info.si_status;
            }
        }
    }
    return ending;
}

ChildProcess::Ending ChildRun::outcome(Ending ending)
{
    m_onCancel.reset();
    const bool errorOutputComplete = m_errPipe[0] < 0;
    QByteArray errorOutput = m_errorTail.bytes();
    bool errorCut = m_errorTail.isCut();
    if (m_errorMemory >= 0 && ending.how != Ending::How::stillRunning) {
        // The child's writes moved the offset it shares with this descriptor.
        const off_t written = ::lseek(m_errorMemory, 0, SEEK_CUR);
        errorOutput.resize(qsizetype(std::clamp<off_t>(written, 0, off_t(m_options.errorOutputLimit))));
        const ssize_t count = ::pread(m_errorMemory, errorOutput.data(), size_t(errorOutput.size()), 0);
        errorOutput.resize(std::max<qsizetype>(0, count));
        // The file held no more: what came after its first bytes was refused.
        errorCut = false;
        ending.errorOutputCutAtEnd = written >= off_t(m_options.errorOutputLimit);
    }
    closeAll();

    if (ending.how == Ending::How::stillRunning) {
        m_sessions.reaper().adopt(m_launch.pid, m_pidfd);
        return ending;
    }
    // The outcome counts the error output only when it was read to its end.
    if (errorOutputComplete) {
        ending.errorOutput = errorOutput;
        ending.errorOutputCut = errorCut;
    }
    if (!m_options.leaveGroupRunning && ChildSessions::sessionHasOtherMembers(m_launch.pid)) {
        m_sessions.reaper().terminateSession(m_launch.pid, m_pidfd, m_options.killDelay);
    } else {
        ::waitpid(m_launch.pid, nullptr, 0);
        m_sessions.ended(m_launch.pid);
        if (m_pidfd >= 0)
            ::close(m_pidfd);
    }
    return ending;
}

} // namespace

std::expected<ChildProcess::Ending, ChildProcess::NotRun> ChildProcess::run(
    ChildSessions &sessions, const QString &executable, const QStringList &arguments, std::stop_token stop,
    const std::function<void(pid_t)> &onLaunch, const Options &options)
{
    sessions.hold();
    sessions.reaper();

    ChildRun child(sessions, options);
    if (auto notRun = child.start(executable, arguments, std::move(stop), onLaunch))
        return std::unexpected(std::move(*notRun));
    return child.outcome(child.waitForEnd());
}

} // namespace vorlune
