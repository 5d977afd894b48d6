#pragma once

#include <QString>

namespace vorlune {

// A note's file or package that could not be written.
struct NoteFileError {
    QString path;
    QString reason;

    bool operator==(const NoteFileError &) const = default;

    QString description() const;
};

} // namespace vorlune
