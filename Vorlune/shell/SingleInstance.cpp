#include "Vorlune/shell/SingleInstance.h"

#include "core/common/StoredFile.h"

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace vorlune::app {

namespace {

const QByteArray reopenMessage = QByteArrayLiteral("reopen\n");

QString defaultName()
{
    QString display = qEnvironmentVariable("DISPLAY");
    display.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9.]")), QStringLiteral("_"));
    return QStringLiteral("vorlune-%1-%2").arg(::getuid()).arg(display);
}

// The lock and the socket, in the user's runtime folder.
QString pathOf(const QString &name, QLatin1StringView ending)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + u'/' + name + ending;
}

QString lockPath(const QString &name)
{
    return pathOf(name, QLatin1StringView(".lock"));
}

// The socket's address, if its path fits one.
std::optional<sockaddr_un> addressOf(const QByteArray &path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || size_t(path.size()) >= sizeof(address.sun_path))
        return std::nullopt;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    return address;
}

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Why what stands at the hand-over socket's path is no socket to use ("it is a
// symbolic link"); empty when a socket or nothing is there.
storedfile::Failure socketRefusal(const QByteArray &path)
{
    struct stat status {};
    if (::lstat(path.constData(), &status) != 0)
        return errno == ENOENT ? storedfile::Failure() : errnoText(errno);
    if (S_ISSOCK(status.st_mode))
        return {};
    if (S_ISLNK(status.st_mode))
        return storedfile::refusal(QFile::decodeName(path));
    return QStringLiteral("it is not a socket");
}

// Why this start stops: something at one of its paths, which the user can remove.
QString cannotStart(const QString &what, const QString &path, const QString &reason)
{
    return QStringLiteral("Vorlune cannot start: its %1 %2 cannot be used (%3). Remove it and start Vorlune again.")
        .arg(what, path, reason);
}

} // namespace

SingleInstance::SingleInstance(QString name, QObject *parent)
    : QObject(parent), m_name(name.isEmpty() ? defaultName() : std::move(name))
{
}

SingleInstance::~SingleInstance()
{
    release();
}

void SingleInstance::release()
{
    while (!m_callers.empty())
        hangUp(m_callers.begin()->first);
    m_accepting.reset();
    if (m_server >= 0) {
        ::close(m_server);
        ::unlink(m_socketPath.constData());
        m_server = -1;
    }
    if (m_lock >= 0)
        ::close(m_lock);
    m_lock = -1;
}

void SingleInstance::removeSocket() const
{
    if (m_server >= 0)
        ::unlink(m_socketPath.constData());
}

bool SingleInstance::claim()
{
    // A pipe at the lock's path would hold this start up for good, a link would lock
    // a file elsewhere.
    const QString path = lockPath(m_name);
    const auto refuse = [&](const QString &reason) {
        m_problem = cannotStart(QStringLiteral("lock"), path, reason);
        return false;
    };
    if (const storedfile::Failure refusal = storedfile::refusal(path); !refusal.isEmpty())
        return refuse(refusal);
    // A kernel lock rather than a lock file's content: nothing is written and flushed
    // to disk before the tray icon can show, and the lock of a run that crashed is free.
    const int lock = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                            0600);
    if (lock < 0)
        return refuse(errnoText(errno));
    struct stat status {};
    if (::fstat(lock, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(lock);
        return refuse(QStringLiteral("not a file"));
    }
    if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(lock);
        if (error != EWOULDBLOCK)
            return refuse(errnoText(error));
        if (const auto told = tellRunningInstance(); !told)
            m_problem = QStringLiteral("Vorlune is already running, but this launch could not reach it: %1. "
                                       "Quit the running Vorlune and start it again.")
                            .arg(told.error());
        return false;
    }
    m_lock = lock;
    // Who holds it, for whoever looks; the lock itself needs none of it.
    const QByteArray holder = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(lock, 0) == 0) {
        [[maybe_unused]] const auto written = ::write(lock, holder.constData(), size_t(holder.size()));
    }

    if (!listen()) {
        ::close(m_lock);
        m_lock = -1;
        return false;
    }
    return true;
}

bool SingleInstance::listen()
{
    m_socketPath = QFile::encodeName(pathOf(m_name, QLatin1StringView(".socket")));
    // The lock is ours, so a socket there belongs to a run that died. Anything else
    // there would leave every later launch unheard: it is neither followed nor replaced.
    if (const storedfile::Failure refusal = socketRefusal(m_socketPath); !refusal.isEmpty()) {
        m_problem = cannotStart(QStringLiteral("hand-over socket"), QFile::decodeName(m_socketPath), refusal);
        return false;
    }
    ::unlink(m_socketPath.constData());
    // Running on without it only leaves a later launch unheard, and that launch says so.
    const auto unheard = [this](const QString &reason) {
        std::fprintf(stderr, "Vorlune: a later launch cannot reach this one: %s: %s\n", m_socketPath.constData(),
                     reason.toLocal8Bit().constData());
        return true;
    };
    const std::optional<sockaddr_un> address = addressOf(m_socketPath);
    if (!address)
        return unheard(QStringLiteral("the path is too long for a socket"));
    const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (server < 0)
        return unheard(errnoText(errno));
    const mode_t mask = ::umask(0077); // for the user alone, from the start
    const bool bound = ::bind(server, reinterpret_cast<const sockaddr *>(&*address), sizeof(*address)) == 0;
    ::umask(mask);
    if (!bound || ::listen(server, 4) != 0) {
        const int error = errno;
        ::close(server);
        if (bound)
            ::unlink(m_socketPath.constData());
        return unheard(errnoText(error));
    }
    m_server = server;
    m_accepting = std::make_unique<QSocketNotifier>(server, QSocketNotifier::Read);
    connect(m_accepting.get(), &QSocketNotifier::activated, this, [this] { accept(); });
    return true;
}

void SingleInstance::accept()
{
    for (;;) {
        const int caller = ::accept4(m_server, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (caller < 0)
            return;
        Caller &entry = m_callers[caller];
        entry.readable = std::make_unique<QSocketNotifier>(caller, QSocketNotifier::Read);
        connect(entry.readable.get(), &QSocketNotifier::activated, this, [this, caller] { hear(caller); });
        hear(caller);
    }
}

void SingleInstance::hear(int socket)
{
    const auto found = m_callers.find(socket);
    if (found == m_callers.end())
        return;
    QByteArray &heard = found->second.heard;
    char bytes[16];
    const qsizetype room = std::min<qsizetype>(qsizetype(sizeof bytes), reopenMessage.size() - heard.size());
    const ssize_t read = ::recv(socket, bytes, size_t(room), 0);
    if (read < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    if (read > 0)
        heard.append(bytes, qsizetype(read));
    // One line, no longer than the one message there is; then the caller may go.
    if (read <= 0 || heard.size() >= reopenMessage.size() || heard.contains('\n')) {
        const bool reopen = heard == reopenMessage;
        hangUp(socket);
        if (reopen)
            emit reopenRequested();
    }
}

void SingleInstance::hangUp(int socket)
{
    const auto found = m_callers.find(socket);
    if (found == m_callers.end())
        return;
    // Deleted later: this may run inside the notifier's own signal.
    found->second.readable->setEnabled(false);
    found->second.readable.release()->deleteLater();
    ::close(socket);
    m_callers.erase(found);
}

std::expected<void, QString> SingleInstance::tellRunningInstance()
{
    const QByteArray path = QFile::encodeName(pathOf(m_name, QLatin1StringView(".socket")));
    const std::optional<sockaddr_un> address = addressOf(path);
    if (!address)
        return std::unexpected(QStringLiteral("its hand-over socket %1 is too long a path").arg(QFile::decodeName(path)));
    // The running instance may still be starting: try for a second.
    QString reason;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 1000) {
        // A link is not followed to whatever listens where it points.
        if (const storedfile::Failure refusal = socketRefusal(path); !refusal.isEmpty())
            return std::unexpected(
                QStringLiteral("its hand-over socket %1 cannot be used (%2)").arg(QFile::decodeName(path), refusal));
        const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (socket < 0) {
            reason = errnoText(errno);
            break;
        }
        if (::connect(socket, reinterpret_cast<const sockaddr *>(&*address), sizeof(*address)) == 0
            && ::send(socket, reopenMessage.constData(), size_t(reopenMessage.size()), MSG_NOSIGNAL)
                == ssize_t(reopenMessage.size())) {
            // Until the running instance has heard it and hung up.
            pollfd heard{socket, POLLIN, 0};
            ::poll(&heard, 1, 200);
            ::close(socket);
            return {};
        }
        reason = errnoText(errno);
        ::close(socket);
        QThread::msleep(50);
    }
    return std::unexpected(
        QStringLiteral("its hand-over socket %1 does not answer (%2)").arg(QFile::decodeName(path), reason));
}

} // namespace vorlune::app

#include "moc_SingleInstance.cpp"
