/*
 * Turns an image name found in a note into a path inside the note's folder, and reads that path's
 * bytes up to a size limit. The path is checked twice, as written and with links resolved, before
 * anything is read.
 */
#include "core/tracking/NoteImageFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace vorlune::noteimagefiles {

namespace {

// The added slash keeps out a sibling that begins alike: for "/n/a", "/n/a/x.png" passes and
// "/n/ab/x.png" does not. The folder itself is not inside.
bool isInside(const QString &folder, const QString &path)
{
    return !folder.isEmpty() && path.startsWith(folder + u'/') && path.size() > folder.size() + 1;
}

} // namespace

std::optional<QString> allowedPath(const QString &noteFolder, const QString &name)
{
    const QUrl url(name);
    QString path;
    if (url.isLocalFile())
        path = url.toLocalFile();
    else if (url.scheme().isEmpty() && !name.isEmpty())
        path = QUrl::fromPercentEncoding(name.toUtf8());
    else
        return std::nullopt;
    const QString folder = QDir::cleanPath(QFileInfo(noteFolder).absoluteFilePath());
    // Dots are resolved before the test: "../b.png" in "/n/a" becomes "/n/b.png" and fails.
    const QString absolute = QDir::cleanPath(QDir::isAbsolutePath(path) ? path : folder + u'/' + path);
    if (!isInside(folder, absolute))
        return std::nullopt;
    // A link inside the folder may lead out of it: the real place must be inside too.
    const QString realFolder = QFileInfo(folder).canonicalFilePath();
    const QString realFile = QFileInfo(absolute).canonicalFilePath();
    // The real path is empty when no such file exists; read() then reports it as missing.
    if (!realFile.isEmpty() && !isInside(realFolder, realFile))
        return std::nullopt;
    return absolute;
}

std::expected<QByteArray, storedfile::Failure> read(const QString &noteFolder, const QString &name)
{
    const auto path = allowedPath(noteFolder, name);
    if (!path)
        return std::unexpected(QStringLiteral("it is not inside the note's folder"));
    const auto bytes = storedfile::read(*path, sizeLimit);
    if (!bytes)
        return std::unexpected(bytes.error());
    if (!*bytes)
        return std::unexpected(QStringLiteral("there is no such file"));
    return **bytes;
}

} // namespace vorlune::noteimagefiles
