/*
 * Reads single members of a JSON object and reports a readable message when one has the wrong type
 * or is required and absent. The optional readers do the work through optionalMember(), which
 * tells three outcomes apart: a value, no value, and a failure. The required readers call their
 * optional twin and turn "no value" into a failure as well.
 */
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

// An explicit null counts as absent, so an optional member set to null is no error.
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

// A member that `read` gives as a T, or none when the member is of another type;
// an absent member is none.
template <typename T, typename Read>
std::expected<std::optional<T>, Failure> optionalMember(const QJsonObject &json, const QString &member,
                                                        const char *expected, Read read)
{
    const QJsonValue value = json.value(member);
    if (absent(value))
        return std::nullopt;
    // An empty result here means a wrong type, since absence has been dealt with above.
    std::optional<T> result = read(value);
    if (!result)
        return std::unexpected(mistyped(member, expected));
    return result;
}

// A type error is passed on before absence is looked at, so a required text given as 5 is reported
// as "is not a text" and not as missing.
template <typename T>
std::expected<T, Failure> requiredMember(std::expected<std::optional<T>, Failure> value, const QString &member)
{
    if (!value)
        return std::unexpected(value.error());
    if (!*value)
        return std::unexpected(missing(member));
    // The first star opens the expected, the second the optional; both were checked above.
    return **value;
}

} // namespace

std::expected<QString, Failure> requiredString(const QJsonObject &json, const QString &member)
{
    return requiredMember(optionalString(json, member), member);
}

std::expected<std::optional<QString>, Failure> optionalString(const QJsonObject &json, const QString &member)
{
    return optionalMember<QString>(json, member, "a text", [](const QJsonValue &value) {
        return value.isString() ? std::optional(value.toString()) : std::nullopt;
    });
}

std::expected<qint64, Failure> requiredInteger(const QJsonObject &json, const QString &member)
{
    return requiredMember(optionalInteger(json, member), member);
}

std::expected<std::optional<qint64>, Failure> optionalInteger(const QJsonObject &json, const QString &member)
{
    return optionalMember<qint64>(json, member, "a whole number", wholeNumber);
}

std::expected<QDateTime, Failure> requiredDate(const QJsonObject &json, const QString &member)
{
    return requiredMember(optionalDate(json, member), member);
}

std::expected<std::optional<QDateTime>, Failure> optionalDate(const QJsonObject &json, const QString &member)
{
    return optionalMember<QDateTime>(json, member, "a date in whole seconds", [](const QJsonValue &value) {
        // A text that isodate::fromText() can't read gives the same failure as a member that is no
        // text.
        return value.isString() ? isodate::fromText(value.toString()) : std::nullopt;
    });
}

std::expected<std::optional<bool>, Failure> optionalBool(const QJsonObject &json, const QString &member)
{
    return optionalMember<bool>(json, member, "true or false", [](const QJsonValue &value) {
        return value.isBool() ? std::optional(value.toBool()) : std::nullopt;
    });
}

std::expected<std::optional<QStringList>, Failure> optionalStringList(const QJsonObject &json, const QString &member)
{
    return optionalMember<QStringList>(json, member, "a list of texts", [](const QJsonValue &value) -> std::optional<QStringList> {
        if (!value.isArray())
            return std::nullopt;
        QStringList list;
        // One element of another type rejects the whole list, while an empty array is a valid
        // empty list.
        for (const QJsonValue &element : value.toArray()) {
            if (!element.isString())
                return std::nullopt;
            list.append(element.toString());
        }
        return list;
    });
}

} // namespace vorlune::storedjson
