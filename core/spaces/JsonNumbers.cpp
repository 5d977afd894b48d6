#include "core/spaces/JsonNumbers.h"

#include "core/spaces/NumberText.h"

#include <cmath>
#include <limits>

namespace vorlune::jsonnumbers {

std::optional<quint64> unsignedInteger(const QJsonValue &value)
{
    if (value.isString())
        return readUnsignedDecimal(value.toString());
    if (!value.isDouble())
        return std::nullopt;
    const QVariant variant = value.toVariant();
    if (variant.typeId() == QMetaType::LongLong) {
        const qint64 v = variant.toLongLong();
        return v < 0 ? std::nullopt : std::optional<quint64>(quint64(v));
    }
    const double d = value.toDouble();
    if (!std::isfinite(d) || d < 0 || d >= 18446744073709551616.0)
        return std::nullopt;
    return quint64(d);
}

std::optional<qint64> integer(const QJsonValue &value)
{
    if (value.isString())
        return readSignedDecimal(value.toString());
    if (!value.isDouble())
        return std::nullopt;
    const QVariant variant = value.toVariant();
    if (variant.typeId() == QMetaType::LongLong)
        return variant.toLongLong();
    const double d = value.toDouble();
    if (!std::isfinite(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
        return std::nullopt;
    return qint64(d);
}

QJsonValue fromUnsigned(quint64 value)
{
    if (value <= quint64(std::numeric_limits<qint64>::max()))
        return QJsonValue(qint64(value));
    return QJsonValue(QString::number(value));
}

} // namespace vorlune::jsonnumbers
