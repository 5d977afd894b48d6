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
// The object a stored value must be; the error says "<what> is not an object".
std::expected<QJsonObject, QString> objectValue(const QJsonValue &value, const QString &what);
std::optional<qint64> wholeNumber(const QJsonValue &value);

} // namespace vorlune::jsonfields
