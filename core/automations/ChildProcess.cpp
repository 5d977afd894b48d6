#include "core/automations/ChildProcess.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <poll.h>
#include <spawn.h>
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

using Clock = std::chrono::steady_clock;

QString errnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Whether a process other than the leader is still in the group.
bool groupHasOtherMembers(pid_t group, pid_t leader)
{
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        const pid_t pid = entry.toInt(&isPid);
        if (!isPid || pid == leader)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        if (close < 0)
            continue;
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        // state ppid pgrp: a zombie has left nothing that can still run.
        if (fields.size() > 2 && fields[0] != "Z" && fields[2].toInt() == group)
            return true;
    }
    return false;
}

// Reaps children the caller no longer waits for: groups whose leader has
// ended but whose other members are being terminated, and children left
// running on purpose. One thread for the whole program, waking on pidfds.
class Reaper {
public:
    static Reaper &instance()
    {
        static Reaper reaper;
        return reaper;
    }

    // The leader has ended; what is left of its group gets SIGTERM now and
    // SIGKILL after the delay. The zombie leader keeps the group id reserved
    // until then, so the signals cannot reach a stranger.
    void terminateGroup(pid_t leader, int pidfd, std::chrono::milliseconds killDelay)
    {
        ::kill(-leader, SIGTERM);
        add({leader, pidfd, Clock::now() + killDelay});
    }

    void adopt(pid_t pid, int pidfd) { add({pid, pidfd, std::nullopt}); }

    ~Reaper()
    {
        m_thread.request_stop();
        wake();
        m_thread.join();
        for (Entry &entry : m_entries) {
            if (entry.killAt) {
                ::kill(-entry.pid, SIGKILL);
                ::waitpid(entry.pid, nullptr, 0);
            }
            if (entry.pidfd >= 0)
                ::close(entry.pidfd);
        }
        ::close(m_wakeFd);
    }

private:
    struct Entry {
        pid_t pid;
        int pidfd;
        std::optional<Clock::time_point> killAt;
    };

    Reaper() : m_wakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    {
        m_thread = std::jthread([this](std::stop_token stop) { loop(stop); });
    }

    void add(Entry entry)
    {
        {
            std::lock_guard lock(m_mutex);
            m_entries.push_back(entry);
        }
        wake();
    }

    void wake()
    {
        const eventfd_t one = 1;
        [[maybe_unused]] const auto written = ::write(m_wakeFd, &one, sizeof one);
    }

    void loop(std::stop_token stop)
    {
        while (!stop.stop_requested()) {
            std::vector<pollfd> fds{{m_wakeFd, POLLIN, 0}};
            int timeout = -1;
            {
                std::lock_guard lock(m_mutex);
                const auto now = Clock::now();
                for (auto it = m_entries.begin(); it != m_entries.end();) {
                    if (it->killAt && *it->killAt <= now) {
                        ::kill(-it->pid, SIGKILL);
                        ::waitpid(it->pid, nullptr, 0);
                        if (it->pidfd >= 0)
                            ::close(it->pidfd);
                        it = m_entries.erase(it);
                        continue;
                    }
                    if (it->killAt) {
                        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*it->killAt - now).count();
                        timeout = timeout < 0 ? int(left) : std::min(timeout, int(left));
                    } else if (it->pidfd >= 0) {
                        fds.push_back({it->pidfd, POLLIN, 0});
                    } else if (::waitpid(it->pid, nullptr, WNOHANG) != 0) {
                        it = m_entries.erase(it);
                        continue;
                    } else {
                        timeout = timeout < 0 ? 200 : std::min(timeout, 200);
                    }
                    ++it;
                }
            }
            ::poll(fds.data(), fds.size(), timeout);
            if (fds[0].revents & POLLIN) {
                eventfd_t drained;
                [[maybe_unused]] const auto read = ::read(m_wakeFd, &drained, sizeof drained);
            }
            std::lock_guard lock(m_mutex);
            for (std::size_t i = 1; i < fds.size(); ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP)))
                    continue;
                const auto ended = std::find_if(m_entries.begin(), m_entries.end(),
                                                [&](const Entry &e) { return e.pidfd == fds[i].fd; });
                if (ended == m_entries.end())
                    continue;
                ::waitpid(ended->pid, nullptr, 0);
                ::close(ended->pidfd);
                m_entries.erase(ended);
            }
        }
    }

    std::mutex m_mutex;
    std::vector<Entry> m_entries;
    int m_wakeFd;
    std::jthread m_thread;
};

// Shared by the running routine and the cancellation handler.
struct Launch {
    std::mutex lock;
    bool started = false;
    bool cancelled = false;
    bool ended = false;
    pid_t pid = -1;
    int wakeFd = -1;
};

class Spawn {
public:
    Spawn() { posix_spawn_file_actions_init(&m_actions); posix_spawnattr_init(&m_attributes); }
    ~Spawn() { posix_spawn_file_actions_destroy(&m_actions); posix_spawnattr_destroy(&m_attributes); }
    Spawn(const Spawn &) = delete;
    Spawn &operator=(const Spawn &) = delete;

    // Returns 0 or the error number.
    int start(pid_t &pid, const QString &executable, const QStringList &arguments, int outFd, int errFd)
    {
        posix_spawnattr_setflags(&m_attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&m_attributes, &none);
        sigset_t all;
        sigfillset(&all);
        posix_spawnattr_setsigdefault(&m_attributes, &all);
        posix_spawn_file_actions_addopen(&m_actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&m_actions, outFd, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&m_actions, errFd, STDERR_FILENO);

        const QByteArray path = QFile::encodeName(executable);
        std::vector<QByteArray> storage{path};
        for (const QString &argument : arguments)
            storage.push_back(argument.toUtf8());
        std::vector<char *> argv;
        for (QByteArray &bytes : storage)
            argv.push_back(bytes.data());
        argv.push_back(nullptr);
        return ::posix_spawn(&pid, path.constData(), &m_actions, &m_attributes, argv.data(), environ);
    }

private:
    posix_spawn_file_actions_t m_actions;
    posix_spawnattr_t m_attributes;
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
    if (text.isEmpty() || !errorOutputCut)
        return text;
    return QStringLiteral("(error output cut to its last %1 KiB) ").arg(errorOutput.size() / 1024) + text;
}

std::expected<ChildProcess::Ending, ChildProcess::NotRun> ChildProcess::run(
    const QString &executable, const QStringList &arguments, std::stop_token stop,
    const std::function<void(pid_t)> &onLaunch, const Options &options)
{
    int outPipe[2] = {-1, -1};
    int errPipe[2] = {-1, -1};
    // Children that may outlive the call write their error output to memory
    // rather than to a pipe, which would break under them once it is closed.
    int errorMemory = -1;
    if (options.leaveGroupRunning) {
        outPipe[1] = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        errorMemory = ::memfd_create("vorlune-error-output", MFD_CLOEXEC);
        errPipe[1] = errorMemory >= 0 ? ::dup(errorMemory) : -1;
        if (outPipe[1] < 0 || errPipe[1] < 0) {
            const int error = errno;
            closeFd(outPipe[1]), closeFd(errPipe[1]), closeFd(errorMemory);
            return std::unexpected(NotRun{false, errnoText(error)});
        }
    } else if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) {
        const int error = errno;
        closeFd(outPipe[0]), closeFd(outPipe[1]), closeFd(errPipe[0]), closeFd(errPipe[1]);
        return std::unexpected(NotRun{false, errnoText(error)});
    }
    Launch launch;
    launch.wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    const auto closeAll = [&] {
        closeFd(outPipe[0]), closeFd(outPipe[1]), closeFd(errPipe[0]), closeFd(errPipe[1]);
        closeFd(launch.wakeFd);
        closeFd(errorMemory);
    };

    std::optional<std::stop_callback<std::function<void()>>> onCancel;
    if (!options.detachAfter) {
        onCancel.emplace(stop, std::function<void()>([&launch] {
            std::lock_guard lock(launch.lock);
            launch.cancelled = true;
            if (launch.started && !launch.ended)
                ::kill(-launch.pid, SIGTERM);
            const eventfd_t one = 1;
            [[maybe_unused]] const auto written = ::write(launch.wakeFd, &one, sizeof one);
        }));
    }

    int pidfd = -1;
    {
        std::lock_guard lock(launch.lock);
        if (launch.cancelled) {
            onCancel.reset();
            closeAll();
            return std::unexpected(NotRun{true, QStringLiteral("cancelled")});
        }
        Spawn spawn;
        const int error = spawn.start(launch.pid, executable, arguments, outPipe[1], errPipe[1]);
        if (error != 0) {
            onCancel.reset();
            closeAll();
            return std::unexpected(NotRun{false, QStringLiteral("%1: %2").arg(executable, errnoText(error))});
        }
        launch.started = true;
        pidfd = int(::syscall(SYS_pidfd_open, launch.pid, 0));
        if (onLaunch)
            onLaunch(launch.pid);
    }
    closeFd(outPipe[1]);
    closeFd(errPipe[1]);

    Ending ending;
    QByteArray errorOutput;
    bool errorCut = false;
    bool exited = false;
    std::optional<Clock::time_point> endedAt;
    std::optional<Clock::time_point> killAt;
    const auto started = Clock::now();

    const auto drain = [&](int &fd, bool keep) {
        char buffer[16384];
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count > 0) {
            if (!keep)
                return;
            errorOutput.append(buffer, count);
            if (errorOutput.size() > options.errorOutputLimit) {
                errorOutput.remove(0, errorOutput.size() - options.errorOutputLimit);
                errorCut = true;
            }
        } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
            closeFd(fd);
        }
    };

    for (;;) {
        const auto now = Clock::now();
        if (exited && ((outPipe[0] < 0 && errPipe[0] < 0) || now >= *endedAt + options.readerGrace))
            break;
        if (!exited && options.detachAfter && now >= started + *options.detachAfter) {
            ending.how = Ending::How::stillRunning;
            break;
        }
        if (!exited && killAt && now >= *killAt) {
            ::kill(-launch.pid, SIGKILL);
            killAt.reset();
        }
        std::optional<Clock::time_point> wakeAt;
        const auto earliest = [&](std::optional<Clock::time_point> t) {
            if (t && (!wakeAt || *t < *wakeAt))
                wakeAt = t;
        };
        if (exited)
            earliest(*endedAt + options.readerGrace);
        if (!exited && killAt)
            earliest(killAt);
        if (!exited && options.detachAfter)
            earliest(started + *options.detachAfter);
        int timeout =
            wakeAt ? int(std::max<qint64>(0, std::chrono::ceil<std::chrono::milliseconds>(*wakeAt - now).count())) : -1;
        // Without a pidfd (an old kernel) the child's end is found by looking often.
        if (pidfd < 0 && !exited)
            timeout = timeout < 0 ? 20 : std::min(timeout, 20);

        pollfd fds[4] = {{launch.wakeFd, POLLIN, 0},
                         {exited ? -1 : pidfd, POLLIN, 0},
                         {outPipe[0], POLLIN, 0},
                         {errPipe[0], POLLIN, 0}};
        if (::poll(fds, 4, timeout) < 0 && errno != EINTR)
            break;
        if (fds[0].revents & POLLIN) {
            eventfd_t drained;
            [[maybe_unused]] const auto read = ::read(launch.wakeFd, &drained, sizeof drained);
            if (!killAt && !exited)
                killAt = Clock::now() + options.killDelay;
        }
        if (fds[2].revents)
            drain(outPipe[0], false);
        if (fds[3].revents)
            drain(errPipe[0], true);
        if (fds[1].revents || (pidfd < 0 && !exited)) {
            siginfo_t info{};
            // WNOWAIT leaves the zombie in place: its id, and so the group id, stay reserved.
            if (::waitid(P_PID, id_t(launch.pid), &info, WEXITED | WNOWAIT | WNOHANG) == 0 && info.si_pid != 0) {
                std::lock_guard lock(launch.lock);
                launch.ended = true;
                exited = true;
                endedAt = Clock::now();
                ending.how = info.si_code == CLD_EXITED ? Ending::How::exited : Ending::How::signalled;
                ending.code = info.si_status;
            }
        }
    }
    onCancel.reset();
    const bool errorOutputComplete = errPipe[0] < 0;
    if (errorMemory >= 0 && ending.how != Ending::How::stillRunning) {
        struct stat info{};
        if (::fstat(errorMemory, &info) == 0) {
            const off_t from = std::max<off_t>(0, info.st_size - off_t(options.errorOutputLimit));
            errorOutput.resize(qsizetype(info.st_size - from));
            const ssize_t count = ::pread(errorMemory, errorOutput.data(), size_t(errorOutput.size()), from);
            errorOutput.resize(std::max<qsizetype>(0, count));
            errorCut = from > 0;
        }
    }
    closeAll();

    if (ending.how == Ending::How::stillRunning) {
        Reaper::instance().adopt(launch.pid, pidfd);
        return ending;
    }
    // The outcome counts the error output only when it was read to its end.
    if (errorOutputComplete) {
        ending.errorOutput = errorOutput;
        ending.errorOutputCut = errorCut;
    }
    if (!options.leaveGroupRunning && groupHasOtherMembers(launch.pid, launch.pid)) {
        Reaper::instance().terminateGroup(launch.pid, pidfd, options.killDelay);
    } else {
        ::waitpid(launch.pid, nullptr, 0);
        if (pidfd >= 0)
            ::close(pidfd);
    }
    return ending;
}

} // namespace vorlune
