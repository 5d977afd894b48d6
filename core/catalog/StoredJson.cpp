#include "core/catalog/StoredJson.h"

#include "core/catalog/IsoDate.h"
#include "core/spaces/JsonNumbers.h"

#include <QJsonArray>
#include <cmath>

namespace vorlune::storedjson {

namespace {

Failure missing(const QString &member)
{
    return QStringLiteral("\"") + member + QStringLiteral("\" is missing");
}

Failure mistyped(const QString &member, const char *expected)
{
    return QStringLiteral("\"") + member + QStringLiteral("\" is not ") + QString::fromLatin1(expected);
}

bool absent(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

// Unlike the window server's readers, a stored number is never text and a
// fraction in it is an error rather than cut off.
std::optional<qint64> wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble() || std::trunc(value.toDouble()) != value.toDouble())
        return std::nullopt;
    return jsonnumbers::integer(value);
}

} // namespace

std::expected<QString, Failure> requiredString(const QJsonObject &json, const QString &member)
{
    auto value = optionalString(json, member);
    if (!value)
        return std::unexpected(value.error());
    if (!*value)
        return std::unexpected(missing(member));
    return **value;
}

std::expected<std::optional<QString>, Failure> optionalString(const QJsonObject &json, const QString &member)
{
    const QJsonValue value = json.value(member);
    if (absent(value))
        return std::nullopt;
    if (!value.isString())
        return std::unexpected(mistyped(member, "a text"));
    return value.toString();
}

std::expected<qint64, Failure> requiredInteger(const QJsonObject &json, const QString &member)
{
    auto value = optionalInteger(json, member);
    if (!value)
        return std::unexpected(value.error());
    if (!*value)
        return std::unexpected(missing(member));
    return **value;
}

std::expected<std::optional<qint64>, Failure> optionalInteger(const QJsonObject &json, const QString &member)
{
    const QJsonValue value = json.value(member);
    if (absent(value))
        return std::nullopt;
    const auto number = wholeNumber(value);
    if (!number)
        return std::unexpected(mistyped(member, "a whole number"));
    return *number;
}

std::expected<QDateTime, Failure> requiredDate(const QJsonObject &json, const QString &member)
{
    auto value = optionalDate(json, member);
    if (!value)
        return std::unexpected(value.error());
    if (!*value)
        return std::unexpected(missing(member));
    return **value;
}

std::expected<std::optional<QDateTime>, Failure> optionalDate(const QJsonObject &json, const QString &member)
{
    const QJsonValue value = json.value(member);
    if (absent(value))
        return std::nullopt;
    const auto date = value.isString() ? isodate::fromText(value.toString()) : std::nullopt;
    if (!date)
        return std::unexpected(mistyped(member, "a date in whole seconds"));
    return *date;
}

std::expected<std::optional<bool>, Failure> optionalBool(const QJsonObject &json, const QString &member)
{
    const QJsonValue value = json.value(member);
    if (absent(value))
        return std::nullopt;
    if (!value.isBool())
        return std::unexpected(mistyped(member, "true or false"));
    return value.toBool();
}

std::expected<std::optional<QStringList>, Failure> optionalStringList(const QJsonObject &json, const QString &member)
{
    const QJsonValue value = json.value(member);
    if (absent(value))
        return std::nullopt;
    if (!value.isArray())
        return std::unexpected(mistyped(member, "a list of texts"));
    QStringList list;
    for (const QJsonValue &element : value.toArray()) {
        if (!element.isString())
            return std::unexpected(mistyped(member, "a list of texts"));
        list.append(element.toString());
    }
    return list;
}

} // namespace vorlune::storedjson
