#pragma once

#include <QString>

namespace vorlune {

// The failure of one action; description() is the text a run report carries.
class AutomationError {
public:
    enum class Kind {
        timeout,   // payload: the action's summary
        failed,    // payload: action text and reason
        cancelled, // the run was cancelled before the action could finish
        system,    // an error of the system passed on as it is; payload: its description
    };

    static AutomationError timeout(QString summary) { return AutomationError(Kind::timeout, std::move(summary)); }
    static AutomationError failed(QString action, QString reason)
    {
        return AutomationError(Kind::failed, std::move(action), std::move(reason));
    }
    static AutomationError cancelled() { return AutomationError(Kind::cancelled); }
    static AutomationError system(QString description) { return AutomationError(Kind::system, std::move(description)); }

    Kind kind() const { return m_kind; }
    // The summary of a time-out, the action text of a failure, the text of a system error.
    const QString &action() const { return m_first; }
    const QString &reason() const { return m_second; }
    QString description() const;

    bool operator==(const AutomationError &) const = default;

private:
    explicit AutomationError(Kind kind, QString first = {}, QString second = {})
        : m_kind(kind), m_first(std::move(first)), m_second(std::move(second))
    {
    }

    Kind m_kind;
    QString m_first;
    QString m_second;
};

} // namespace vorlune
