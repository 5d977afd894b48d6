#pragma once

#include <QJsonObject>
#include <QString>
#include <expected>
#include <optional>

namespace vorlune::jsonfields {

// Strict readers for the members of stored objects: the error names the member
// and what was wrong, so a damaged file can say where.
std::expected<QString, QString> requiredString(const QJsonObject &object, const QString &key);
// A missing member and null both give an absent text; an empty text is present.
std::expected<std::optional<QString>, QString> optionalString(const QJsonObject &object, const QString &key);
std::expected<bool, QString> requiredBool(const QJsonObject &object, const QString &key);
// A whole number that a signed 64-bit integer holds (25 and 25.0 both read as 25).
std::expected<qint64, QString> requiredInteger(const QJsonObject &object, const QString &key);
std::expected<double, QString> requiredNumber(const QJsonObject &object, const QString &key);
// read(object) for a stored value that must be an object; otherwise the error says
// "<what> is not an object".
template <class Read>
auto fromObject(const QJsonValue &value, const QString &what, Read read) -> decltype(read(QJsonObject()))
{
    if (!value.isObject())
        return std::unexpected(what + QStringLiteral(" is not an object"));
    return read(value.toObject());
}
std::optional<qint64> wholeNumber(const QJsonValue &value);

} // namespace vorlune::jsonfields
