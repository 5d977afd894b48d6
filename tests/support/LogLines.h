#pragma once

#include <QString>
#include <QStringList>

namespace vorlune::test {

// The lines of a log that begin with `prefix`, in order.
inline QStringList linesStartingWith(const QStringList &lines, const QString &prefix)
{
    QStringList found;
    for (const QString &line : lines) {
        if (line.startsWith(prefix))
            found << line;
    }
    return found;
}

} // namespace vorlune::test
