#pragma once

#include <QString>
#include <QStringList>

namespace vorlune {

// The outcome of one run: the automation's name, how many actions succeeded
// and one text per failed action, in action order.
struct AutomationRunReport {
    QString automation;
    qint64 succeeded = 0;
    QStringList failures;

    bool ok() const { return failures.isEmpty(); }
    bool operator==(const AutomationRunReport &) const = default;
};

} // namespace vorlune
