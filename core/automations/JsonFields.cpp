/*
 * Reads typed members out of JSON objects and turns an absent or mistyped member into an error
 * text that names it. The public readers pass a small conversion to required, which looks the
 * member up, tells absence from a wrong type and unwraps the converted value. Nothing here
 * converts between JSON types, so the text "25" is not accepted as a number.
 */
#include "core/automations/JsonFields.h"

#include <cmath>

namespace vorlune::jsonfields {

namespace {

QString missing(const QString &key) { return QStringLiteral("missing \"%1\"").arg(key); }
QString wrongType(const QString &key, const char *expected)
{
    return QStringLiteral("\"%1\" is not %2").arg(key, QLatin1String(expected));
}

// A member `read` gives as a T, or none when the member is of another type.
template <typename T, typename Read>
std::expected<T, QString> required(const QJsonObject &object, const QString &key, const char *expected, Read read)
{
    const QJsonValue value = object.value(key);
    // Absence is tested before the conversion, so a null member goes on to read and is reported as
    // the wrong type rather than as missing.
    if (value.isUndefined())
        return std::unexpected(missing(key));
    const std::optional<T> result = read(value);
    if (!result)
        return std::unexpected(wrongType(key, expected));
    return *result;
}

std::optional<QString> text(const QJsonValue &value)
{
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

} // namespace

std::expected<QString, QString> requiredString(const QJsonObject &object, const QString &key)
{
    return required<QString>(object, key, "a string", text);
}

std::expected<std::optional<QString>, QString> optionalString(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::optional<QString>();
    return required<QString>(object, key, "a string", text);
}

std::expected<bool, QString> requiredBool(const QJsonObject &object, const QString &key)
{
    return required<bool>(object, key, "true or false", [](const QJsonValue &value) {
        return value.isBool() ? std::optional(value.toBool()) : std::nullopt;
    });
}

std::optional<qint64> wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    // Whole numbers the parser kept exact come back unchanged; others pass the range test.
    const qint64 exact = value.toInteger(std::numeric_limits<qint64>::min());
    // The fallback is itself a legal value, so getting it back is ambiguous. The comparison as a
    // double tells a stored -2^63 from a failed conversion such as 2.5.
    if (exact != std::numeric_limits<qint64>::min() || value.toDouble() == -9223372036854775808.0)
        return exact;
    const double number = value.toDouble();
    // The range is half open: -2^63 fits a qint64 but 2^63 does not, and casting a double outside
    // it would be undefined. A fraction such as 2.5 fails the trunc test.
    if (!std::isfinite(number) || std::trunc(number) != number || number < -9223372036854775808.0
        || number >= 9223372036854775808.0)
        return std::nullopt;
    return qint64(number);
}

std::expected<qint64, QString> requiredInteger(const QJsonObject &object, const QString &key)
{
    return required<qint64>(object, key, "a whole number", wholeNumber);
}

std::expected<double, QString> requiredNumber(const QJsonObject &object, const QString &key)
{
    return required<double>(object, key, "a number", [](const QJsonValue &value) {
        return value.isDouble() ? std::optional(value.toDouble()) : std::nullopt;
    });
}

} // namespace vorlune::jsonfields
