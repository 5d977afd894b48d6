/*
 * Reads, replaces, moves aside and removes files through POSIX calls, checking what stands at a
 * path before using it. The readers share one routine that checks the path, opens it, checks the
 * open descriptor again and then reads up to a limit. A write goes to a randomly named temporary
 * beside the target, is flushed and then renamed over it, so a reader finds the old bytes or the
 * new ones. Cleaning up after cut-short writes relies on that naming. Failures come back as text,
 * where an empty text means no objection.
 */
#include "core/common/StoredFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorlune::storedfile {

namespace {

// Takes the error number as an argument because cleanup calls such as unlink() may overwrite errno
// before the text is made.
Failure errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Owns a descriptor and closes it on every return path. A negative one, from a failed open, is
// held but not closed. Copying is deleted because two owners would close the same number twice.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

Failure symbolicLink()
{
    return QStringLiteral("it is a symbolic link, which Vorlune does not follow");
}

// Why what lstat or fstat found cannot be used as a stored file; empty when it can.
Failure unusable(const struct stat &info)
{
    if (S_ISLNK(info.st_mode))
        return symbolicLink();
    if (S_ISDIR(info.st_mode))
        return QStringLiteral("it is a folder");
    // Pipes, sockets and devices end up here, links and folders having been named above.
    if (!S_ISREG(info.st_mode))
        return QStringLiteral("it is not a regular file");
    return {};
}

// The limit is shown in whole megabytes: 16 * 1024 * 1024 bytes reads as 16.
Failure tooLarge(qint64 limit)
{
    return QStringLiteral("it is larger than %1 MB, far more than Vorlune ever writes").arg(limit / (1024 * 1024));
}

// Six letters or digits, the shape removeStaleTemporaries() matches; change both together. The `-
// 1` leaves out the string's closing null, so the index runs from 0 to 61.
QString randomSuffix()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString suffix;
    for (int i = 0; i < 6; ++i)
        suffix += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))]);
    return suffix;
}

// write() may take fewer bytes than offered: if it takes 4 of 10, the next round offers the 6 from
// offset 4. An interrupted call is repeated, and empty `bytes` succeed without a call.
bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        done += count;
    }
    return true;
}

// With `head`, a file larger than the limit gives its first `limit` bytes instead of a refusal.
std::expected<std::optional<QByteArray>, Failure> readOpened(const QString &path, qint64 limit, int linkFlag,
                                                             bool head = false)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info{};
    // A device is never opened: opening some of them does something. Nor is a file too large to read.
    if ((linkFlag & O_NOFOLLOW ? ::lstat(name.constData(), &info) : ::stat(name.constData(), &info)) == 0) {
        if (const Failure failure = unusable(info); !failure.isEmpty())
            return std::unexpected(failure);
        if (info.st_size > limit && !head)
            return std::unexpected(tooLarge(limit));
    }
    // Without waiting on a pipe's writer, should one have been put there since.
    const Descriptor fd(::open(name.constData(), O_RDONLY | linkFlag | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        const int error = errno;
        // No file is an ordinary outcome, told apart from a failure by the empty optional.
        if (error == ENOENT)
            return std::nullopt;
        // With O_NOFOLLOW, ELOOP means the path itself became a link after the check above;
        // without it, the links followed lead nowhere, and the system's own text is given.
        if (error == ELOOP && (linkFlag & O_NOFOLLOW))
            return std::unexpected(symbolicLink());
        return std::unexpected(errnoText(error));
    }
    // The path may have been given to something else between the check and the open, so what was
    // really opened is checked once more.
    if (::fstat(fd.get(), &info) != 0)
        return std::unexpected(errnoText(errno));
    if (const Failure failure = unusable(info); !failure.isEmpty())
        return std::unexpected(failure);
    if (info.st_size > limit && !head)
        return std::unexpected(tooLarge(limit));
    // The size may change while reading: never read past the limit.
    QByteArray bytes(std::min<qsizetype>(qsizetype(info.st_size), qsizetype(limit)) + 1, Qt::Uninitialized);
    qsizetype done = 0;
    for (;;) {
        // The buffer starts one byte larger than the file, so a 10-byte file fills 10 of 11 and
        // the next read reports the end without growing. If the file grows under a limit of 100,
        // the buffer goes 11, 22, 44, 88, 101. Filling byte 101 proves there is more than the
        // limit allows.
        if (done == bytes.size()) {
            if (bytes.size() > limit && head) {
                // Drops the one extra byte that served only to detect a larger file.
                done = qsizetype(limit);
                break;
            }
            if (bytes.size() > limit)
                return std::unexpected(tooLarge(limit));
            bytes.resize(std::min<qsizetype>(bytes.size() * 2, qsizetype(limit) + 1));
        }
        const ssize_t count = ::read(fd.get(), bytes.data() + done, size_t(bytes.size() - done));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return std::unexpected(errnoText(errno));
        if (count == 0)
            break;
        done += count;
    }
    bytes.truncate(done);
    return bytes;
}

// Empties the folder open at `folder`; entries are opened without following links.
std::expected<void, Failure> removeContents(int folder)
{
    // closedir() closes the descriptor the listing was made from, so it gets a duplicate and the
    // caller's stays open for the *at() calls.
    DIR *listing = ::fdopendir(::dup(folder));
    if (!listing)
        return std::unexpected(errnoText(errno));
    std::expected<void, Failure> result;
    while (const dirent *entry = ::readdir(listing)) {
        const char *name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        struct stat info {};
        // An entry that vanished meanwhile needs no removal. One that is still there makes the
        // caller's removal of this folder fail.
        if (::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(info.st_mode)) {
            const Descriptor inner(::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (inner.get() < 0) {
                // A failure does not stop the loop: the remaining entries are still removed.
                result = std::unexpected(errnoText(errno));
                continue;
            }
            if (auto emptied = removeContents(inner.get()); !emptied)
                result = emptied;
            // The `&& result` keeps an earlier failure, such as the one from inside this folder,
            // instead of hiding it behind "not empty".
            if (::unlinkat(folder, name, AT_REMOVEDIR) != 0 && result)
                result = std::unexpected(errnoText(errno));
        } else if (::unlinkat(folder, name, 0) != 0 && result) {
            result = std::unexpected(errnoText(errno));
        }
    }
    ::closedir(listing);
    return result;
}

} // namespace

std::expected<std::optional<QByteArray>, Failure> read(const QString &path, qint64 limit)
{
    return readOpened(path, limit, O_NOFOLLOW);
}

std::expected<std::optional<QByteArray>, Failure> readFollowingLinks(const QString &path, qint64 limit)
{
    return readOpened(path, limit, 0);
}

std::expected<std::optional<QByteArray>, Failure> readHead(const QString &path, qint64 limit)
{
    return readOpened(path, limit, O_NOFOLLOW, true);
}

std::expected<void, Failure> removeTree(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0)
        return errno == ENOENT ? std::expected<void, Failure>() : std::unexpected(errnoText(errno));
    // Files and links go through unlink(), which removes a link and not its target. One already
    // gone by then counts as removed.
    if (!S_ISDIR(info.st_mode)) {
        if (::unlink(name.constData()) != 0 && errno != ENOENT)
            return std::unexpected(errnoText(errno));
        return {};
    }
    // If a link took the folder's place since lstat(), this open fails instead of emptying the
    // link's target.
    const Descriptor folder(::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.get() < 0)
        return std::unexpected(errnoText(errno));
    if (auto emptied = removeContents(folder.get()); !emptied)
        return emptied;
    if (::rmdir(name.constData()) != 0 && errno != ENOENT)
        return std::unexpected(errnoText(errno));
    return {};
}

std::expected<void, Failure> write(const QString &path, const QByteArray &bytes)
{
    const QByteArray target = QFile::encodeName(path);
    mode_t mode = S_IRUSR | S_IWUSR;
    struct stat info{};
    if (::lstat(target.constData(), &info) == 0) {
        if (const Failure failure = unusable(info); !failure.isEmpty())
            return std::unexpected(failure);
        // The rename brings in a new file, so the old one's permission bits are carried over by
        // hand.
        mode = info.st_mode & 07777;
    } else if (errno != ENOENT) {
        return std::unexpected(errnoText(errno));
    }
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return std::unexpected(QStringLiteral("the folder %1 could not be created").arg(folder));

    QByteArray temporary;
    int fd = -1;
    // O_EXCL refuses a name already in use, and only that case is worth another suffix; other
    // errors end the write at once.
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = target + '.' + randomSuffix().toLatin1();
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST)
            return std::unexpected(errnoText(errno));
    }
    if (fd < 0)
        return std::unexpected(errnoText(EEXIST));
    const Descriptor file(fd);
    ::fchmod(fd, mode);
    // The bytes must reach the disk before the rename, or a crash could leave the new name on an
    // incomplete file.
    if (!writeAll(fd, bytes) || ::fsync(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return std::unexpected(errnoText(error));
    }
    // rename() replaces whatever is at the path itself: even a link put there
    // since the check above is replaced, never written through.
    if (std::rename(temporary.constData(), target.constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return std::unexpected(errnoText(error));
    }
    // Flushing the folder makes the rename itself last through a crash. The file is already
    // replaced by now, so a failure here is not reported.
    const Descriptor directory(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() >= 0)
        ::fsync(directory.get());
    return {};
}

Failure refusal(const QString &path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return errno == ENOENT ? Failure() : errnoText(errno);
    return unusable(info);
}

Failure folderRefusal(const QString &path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return errno == ENOENT ? Failure() : errnoText(errno);
    if (S_ISLNK(info.st_mode))
        return symbolicLink();
    if (!S_ISDIR(info.st_mode))
        return QStringLiteral("it is not a folder");
    // Compared with the real user id, so even a readable folder of someone else's is refused.
    if (info.st_uid != ::getuid())
        return QStringLiteral("it belongs to another user");
    return {};
}

std::expected<QString, Failure> setAside(const QString &path, const QDateTime &now)
{
    const QString stamp = now.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH-mm-ss")) + u'Z';
    const QByteArray source = QFile::encodeName(path);
    // The stamp counts whole seconds, so a second file set aside within the same one gets "-2"
    // after the "Z", then "-3", up to 100 tries.
    for (int attempt = 1; attempt <= 100; ++attempt) {
        QString aside = path + QStringLiteral(".corrupt-") + stamp;
        if (attempt > 1)
            aside += u'-' + QString::number(attempt);
        // Never over an earlier damaged file.
        if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, QFile::encodeName(aside).constData(),
                        RENAME_NOREPLACE)
            == 0)
            return aside;
        // Only a taken name leads to another try; a missing source, for one, is returned as a
        // failure.
        if (errno != EEXIST)
            return std::unexpected(errnoText(errno));
    }
    return std::unexpected(errnoText(EEXIST));
}

int removeStaleTemporaries(const QString &folder, const QStringList &names, const QDateTime &now,
                           qint64 ageSeconds)
{
    QStringList patterns;
    // Names are escaped so that the dot in "a.json" matches only a dot.
    for (const QString &name : names)
        patterns.append(QRegularExpression::escape(name));
    const QRegularExpression temporary(QStringLiteral("^(?:%1)\\.[A-Za-z0-9]{6}$").arg(patterns.join(u'|')));
    int removed = 0;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (entry.isSymLink() || !temporary.match(entry.fileName()).hasMatch())
            continue;
        // A recent temporary may belong to a write still under way. One dated later than `now`
        // gives a negative age and is kept too.
        if (entry.lastModified().secsTo(now) < ageSeconds)
            continue;
        if (QFile::remove(entry.absoluteFilePath()))
            ++removed;
    }
    return removed;
}

std::expected<std::optional<QByteArray>, Failure> readAfterTidying(const QString &path, const QDateTime &now,
                                                                   qint64 limit)
{
    const QFileInfo info(path);
    // Tidying looks only for this file's own temporaries, and how many it removed does not affect
    // the read.
    removeStaleTemporaries(info.absolutePath(), {info.fileName()}, now);
    return read(path, limit);
}

QString Problem::title(const QString &what) const
{
    return what + QStringLiteral(" could not be read");
}

QString Problem::detail(const QString &startedWith) const
{
    if (keptAt) {
        // The texts go into one arg() call, which fills all places at once: a "%1" within a path
        // stays as it is.
        return QStringLiteral("The file %1 was damaged (%2). It was kept at %3 and Vorlune started with %4.")
            .arg(path, reason, *keptAt, startedWith);
    }
    return QStringLiteral("%1 could not be used: %2. It was left as it is and Vorlune started with %3; "
                          "changes are not saved there until it is repaired or moved away.")
        .arg(path, reason, startedWith);
}

} // namespace vorlune::storedfile
