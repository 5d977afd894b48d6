#pragma once

#include <QString>
#include <cmath>
#include <optional>
#include <type_traits>
#include <utility>

namespace vorlune {

// The standard integer readers: an optional leading sign ("+" only for the
// unsigned one), then decimal digits, no spaces, no overflow.
std::optional<quint64> readUnsignedDecimal(const QString &text);
std::optional<qint64> readSignedDecimal(const QString &text);

// The reader above that gives a T (qint64 or quint64).
template <class T>
std::optional<T> readDecimal(const QString &text)
{
    static_assert(std::is_same_v<T, qint64> || std::is_same_v<T, quint64>);
    if constexpr (std::is_signed_v<T>)
        return readSignedDecimal(text);
    else
        return readUnsignedDecimal(text);
}

// value as a T when T holds it exactly; never wrapped.
template <class T, class From>
std::optional<T> inRangeOf(From value)
{
    return std::in_range<T>(value) ? std::optional<T>(T(value)) : std::nullopt;
}

// The whole part of value (a fraction is cut off) as a T (qint64 or quint64) when
// T holds it; nothing for infinities and NaN.
template <class T>
std::optional<T> wholePartOf(double value)
{
    static_assert(std::is_same_v<T, qint64> || std::is_same_v<T, quint64>);
    constexpr double lowest = std::is_signed_v<T> ? -9223372036854775808.0 : 0.0;
    constexpr double beyond = std::is_signed_v<T> ? 9223372036854775808.0 : 18446744073709551616.0;
    if (!std::isfinite(value) || value < lowest || value >= beyond)
        return std::nullopt;
    return T(value);
}

} // namespace vorlune
