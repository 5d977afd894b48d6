/*
 * Puts a failed save's path and reason into one sentence for the user.
 */
#include "core/tracking/NoteFileError.h"

namespace vorlune {

QString NoteFileError::description() const
{
    return QStringLiteral("The note \u201C") + path + QStringLiteral("\u201D could not be saved: ") + reason;
}

} // namespace vorlune
