#pragma once

#include "core/common/StoredFile.h"

#include <QByteArray>
#include <QString>
#include <expected>
#include <optional>

// The image files a note may show. A note's images live in its text as data
// URIs; an image named by a path or file URL (pasted HTML, a hand-edited note)
// is read only from inside the note's own folder, only from a regular file, and
// only up to a size no picture needs.
namespace vorlune::noteimagefiles {

inline constexpr qint64 sizeLimit = 16 * 1024 * 1024;

// The file an image name of the note in `noteFolder` stands for, when it may be
// read; nothing for other schemes, paths outside the folder and links leading out.
std::optional<QString> allowedPath(const QString &noteFolder, const QString &name);

// The bytes of the image. Blocks on the disk: call it off the main thread.
std::expected<QByteArray, storedfile::Failure> read(const QString &noteFolder, const QString &name);

} // namespace vorlune::noteimagefiles
