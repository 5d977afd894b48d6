#pragma once

#include <QJsonValue>
#include <QVariant>
#include <optional>

namespace vorlune::jsonnumbers {

// Numbers from JSON or from the window-server backend: whole numbers in range
// only (a fraction is cut off, as the window server's readers do), never wrapped.
std::optional<quint64> unsignedInteger(const QJsonValue &value);
std::optional<qint64> integer(const QJsonValue &value);
// A number beyond what a JSON integer holds is written as decimal text.
QJsonValue fromUnsigned(quint64 value);

} // namespace vorlune::jsonnumbers
