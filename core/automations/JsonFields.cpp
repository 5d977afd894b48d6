#include "core/automations/JsonFields.h"

#include <cmath>

namespace vorlune::jsonfields {

namespace {

QString missing(const QString &key) { return QStringLiteral("missing \"%1\"").arg(key); }
QString wrongType(const QString &key, const char *expected)
{
    return QStringLiteral("\"%1\" is not %2").arg(key, QLatin1String(expected));
}

} // namespace

std::expected<QString, QString> requiredString(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined())
        return std::unexpected(missing(key));
    if (!value.isString())
        return std::unexpected(wrongType(key, "a string"));
    return value.toString();
}

std::expected<std::optional<QString>, QString> optionalString(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::optional<QString>();
    if (!value.isString())
        return std::unexpected(wrongType(key, "a string"));
    return std::optional<QString>(value.toString());
}

std::expected<bool, QString> requiredBool(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined())
        return std::unexpected(missing(key));
    if (!value.isBool())
        return std::unexpected(wrongType(key, "true or false"));
    return value.toBool();
}

std::optional<qint64> wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    // Whole numbers the parser kept exact come back unchanged; others pass the range test.
    const qint64 exact = value.toInteger(std::numeric_limits<qint64>::min());
    if (exact != std::numeric_limits<qint64>::min() || value.toDouble() == -9223372036854775808.0)
        return exact;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number || number < -9223372036854775808.0
        || number >= 9223372036854775808.0)
        return std::nullopt;
    return qint64(number);
}

std::expected<qint64, QString> requiredInteger(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined())
        return std::unexpected(missing(key));
    const std::optional<qint64> number = wholeNumber(value);
    if (!number)
        return std::unexpected(wrongType(key, "a whole number"));
    return *number;
}

std::expected<double, QString> requiredNumber(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined())
        return std::unexpected(missing(key));
    if (!value.isDouble())
        return std::unexpected(wrongType(key, "a number"));
    return value.toDouble();
}

} // namespace vorlune::jsonfields
