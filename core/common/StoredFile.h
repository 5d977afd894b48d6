#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <expected>
#include <optional>

// Reading and writing the files the program keeps in its data and settings
// folders, safely whatever is found at their paths: a link is neither followed
// nor written through, a folder, pipe or device is never read, a file is read
// only up to a size no real one reaches, and a write is whole and atomic.
namespace vorlune::storedfile {

// Every file the program keeps stays far below this; anything larger is refused.
inline constexpr qint64 sizeLimit = 16 * 1024 * 1024;

// Why a file could not be read or replaced, in words to show ("it is a symbolic link").
using Failure = QString;

// Why what stands at the path may not be used as a stored file ("it is a
// symbolic link"); empty when it is a regular file or nothing is there.
Failure refusal(const QString &path);
// Why what stands at the path may not be used as a folder the program keeps its
// files in ("it is a symbolic link"); empty when it is a folder of the user's or
// nothing is there.
Failure folderRefusal(const QString &path);

// The file's bytes, or nothing when there is no file at the path.
std::expected<std::optional<QByteArray>, Failure> read(const QString &path, qint64 limit = sizeLimit);

// At most the first `limit` bytes of the file, for a file whose head is of use
// without the rest (a list of lines): a larger file is read that far, not refused.
std::expected<std::optional<QByteArray>, Failure> readHead(const QString &path, qint64 limit);

// A file others keep (an application's entry or icon, the autostart entry): a link
// to it is followed, but only a regular file is read, without waiting on a pipe.
std::expected<std::optional<QByteArray>, Failure> readFollowingLinks(const QString &path, qint64 limit);

// Replaces the file whole through a temporary next to it, "<name>.XXXXXX". A
// link or anything but a regular file at the path is refused and left alone.
// The folder is created when missing; a new file is readable by its owner only.
std::expected<void, Failure> write(const QString &path, const QByteArray &bytes);

// Removes the folder and everything in it, or the file, at the path. Links are
// removed themselves, never followed: not at the path, not inside the folder.
// Nothing there is fine.
std::expected<void, Failure> removeTree(const QString &path);

// Moves a damaged file aside as "<path>.corrupt-<UTC time>", never over another
// file; returns where it went.
std::expected<QString, Failure> setAside(const QString &path, const QDateTime &now);

// Removes what writes cut short by a crash left in the folder: temporaries
// "<name>.XXXXXX" of each of the names, untouched for longer than `age`.
// Returns how many were removed.
int removeStaleTemporaries(const QString &folder, const QStringList &names, const QDateTime &now,
                           qint64 ageSeconds = 60);

// Reads a file the program keeps, after removing the stale temporaries its cut-short
// writes left beside it.
std::expected<std::optional<QByteArray>, Failure> readAfterTidying(const QString &path, const QDateTime &now,
                                                                   qint64 limit = sizeLimit);

// A stored file the program could not use as it was: the user is told once,
// at start, where it is and what was kept.
struct Problem {
    QString path;                   // the file concerned
    Failure reason;                 // why it could not be used
    std::optional<QString> keptAt;  // where a damaged file was set aside; absent when it was left in place

    bool operator==(const Problem &) const = default;
    // The alert's two texts. `what` names the content ("Your desktop names"),
    // `startedWith` the state the program went on with ("an empty list").
    QString title(const QString &what) const;
    QString detail(const QString &startedWith) const;
};

} // namespace vorlune::storedfile
