#pragma once

#include <QString>
#include <optional>

namespace vorlune {

// The standard integer readers: an optional leading sign ("+" only for the
// unsigned one), then decimal digits, no spaces, no overflow.
std::optional<quint64> readUnsignedDecimal(const QString &text);
std::optional<qint64> readSignedDecimal(const QString &text);

} // namespace vorlune
