#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <array>
#include <cstddef>
#include <optional>

namespace vorlune::app {

// One case of a stored enum and the raw value it is stored by.
template <typename Enum>
struct RawValue {
    Enum value;
    QStringView raw;
};

template <typename Enum, std::size_t Count>
using RawValueTable = std::array<RawValue<Enum>, Count>;

template <typename Enum, std::size_t Count>
QString rawValueIn(const RawValueTable<Enum, Count> &table, Enum value)
{
    for (const RawValue<Enum> &entry : table) {
        if (entry.value == value)
            return entry.raw.toString();
    }
    return {};
}

// Only an exact, case-sensitive raw value gives a case.
template <typename Enum, std::size_t Count>
std::optional<Enum> caseFromRaw(const RawValueTable<Enum, Count> &table, const QString &raw)
{
    for (const RawValue<Enum> &entry : table) {
        if (entry.raw == raw)
            return entry.value;
    }
    return std::nullopt;
}

// Every case, in the table's order.
template <typename Enum, std::size_t Count>
QList<Enum> allCases(const RawValueTable<Enum, Count> &table)
{
    QList<Enum> cases;
    cases.reserve(qsizetype(Count));
    for (const RawValue<Enum> &entry : table)
        cases.append(entry.value);
    return cases;
}

} // namespace vorlune::app
