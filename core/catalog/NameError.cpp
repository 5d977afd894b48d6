/*
 * Builds the user's sentence for a refused name from the values its kind carries.
 */
#include "core/catalog/NameError.h"

namespace vorlune {

QString NameError::description() const
{
    const auto quoted = [](const QString &text) { return QLatin1Char('"') + text + QLatin1Char('"'); };
    // There is no default case, so a compiler can warn when a new kind has no sentence; the empty
    // text below serves only values outside the enum.
    switch (m_kind) {
    case Kind::tooLong:
        return QStringLiteral("Names can have at most ") + QString::number(m_max) + QStringLiteral(" characters.");
    case Kind::reserved:
        return quoted(m_name) + QStringLiteral(" is a voice command and cannot be used as a name.");
    // The name "two" with the value 2 gives: "two" is heard as desktop 2, so it cannot be used as
    // a name.
    case Kind::number:
        return quoted(m_name) + QStringLiteral(" is heard as desktop ") + QString::number(m_value)
            + QStringLiteral(", so it cannot be used as a name.");
    case Kind::duplicateOnDisplay:
        return QStringLiteral("Another desktop on this display is already called ") + quoted(m_name)
            + QLatin1Char('.');
    case Kind::tooManyAliases:
        return QStringLiteral("At most ") + QString::number(m_max) + QStringLiteral(" aliases per desktop.");
    case Kind::empty:
        return QStringLiteral("Give the desktop a name.");
    }
    return {};
}

} // namespace vorlune
