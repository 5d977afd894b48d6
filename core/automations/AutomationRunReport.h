#pragma once

#include <QString>
#include <QList>
#include <QStringList>
#include <optional>

namespace vorlune {

// The outcome of one run: the automation's name, how many actions succeeded
// and one text per failed action, in action order.
struct AutomationRunReport {
    // What became of one action: its summary, and why it failed when it did.
    struct Step {
        QString summary;
        std::optional<QString> failure;
        bool operator==(const Step &) const = default;
    };

    QString automation;
    qint64 succeeded = 0;
    QStringList failures;
    // Every action in order, for a caller that shows the whole run.
    QList<Step> steps;

    bool ok() const { return failures.isEmpty(); }
    bool operator==(const AutomationRunReport &) const = default;
};

} // namespace vorlune
