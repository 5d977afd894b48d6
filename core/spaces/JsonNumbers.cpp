/*
 * Converts between JSON values and 64-bit integers without wrapping. The writer switches to
 * decimal text above the signed range and the unsigned reader accepts that text, so a written
 * quint64 reads back unchanged.
 */
#include "core/spaces/JsonNumbers.h"

#include "core/spaces/NumberText.h"

#include <limits>

namespace vorlune::jsonnumbers {

namespace {

template <class T>
std::optional<T> wholeNumber(const QJsonValue &value)
{
    if (value.isString())
        return readDecimal<T>(value.toString());
    if (!value.isDouble())
        return std::nullopt;
    // An integer held as qint64 is taken exactly. Going through double would round large values:
    // 9007199254740993 would become 9007199254740992.
    const QVariant variant = value.toVariant();
    if (variant.typeId() == QMetaType::LongLong)
        return inRangeOf<T>(variant.toLongLong());
    return wholePartOf<T>(value.toDouble());
}

} // namespace

std::optional<quint64> unsignedInteger(const QJsonValue &value)
{
    return wholeNumber<quint64>(value);
}

std::optional<qint64> integer(const QJsonValue &value)
{
    return wholeNumber<qint64>(value);
}

QJsonValue fromUnsigned(quint64 value)
{
    if (value <= quint64(std::numeric_limits<qint64>::max()))
        return QJsonValue(qint64(value));
    return QJsonValue(QString::number(value));
}

} // namespace vorlune::jsonnumbers
