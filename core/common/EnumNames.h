#pragma once

#include <QString>
#include <QStringView>
#include <cstddef>
#include <optional>

namespace vorlune {

// One value of a small enum and the name it is stored and shown under.
template <class E>
struct EnumName {
    E value;
    const char16_t *name;
};

// The name of value in names; empty when the table lacks it.
template <class E, std::size_t N>
QString nameOf(const EnumName<E> (&names)[N], E value)
{
    for (const EnumName<E> &entry : names) {
        if (entry.value == value)
            return QString::fromUtf16(entry.name);
    }
    return {};
}

// The value named exactly text; nothing for any other text.
template <class E, std::size_t N>
std::optional<E> valueNamed(const EnumName<E> (&names)[N], const QString &text)
{
    for (const EnumName<E> &entry : names) {
        if (text == QStringView(entry.name))
            return entry.value;
    }
    return std::nullopt;
}

} // namespace vorlune
