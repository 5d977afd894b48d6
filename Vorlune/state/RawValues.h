#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace vorlune::app {

// The case of a stored enum whose raw value is `raw`, among `cases`. Only an
// exact, case-sensitive raw value gives a case.
template <typename Enum>
std::optional<Enum> caseFromRaw(const QList<Enum> &cases, QString (*rawValue)(Enum), const QString &raw)
{
    for (const Enum value : cases) {
        if (rawValue(value) == raw)
            return value;
    }
    return std::nullopt;
}

} // namespace vorlune::app
