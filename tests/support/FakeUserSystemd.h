#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <mutex>
#include <optional>

namespace vorlune::test {

// The user's systemd as the program's children meet it on the session bus
// (org.freedesktop.systemd1): StartTransientUnit makes a scope of the given
// processes, GetUnitProcesses lists a scope's members. A scope's members are
// its processes, whatever is in their sessions (what they started), and those
// added with addMember. Answers from a thread of its own, on a bus of the test's own.
class FakeUserSystemd : public QThread {
    Q_OBJECT
public:
    explicit FakeUserSystemd(QString busAddress) : m_address(std::move(busAddress)) {}
    ~FakeUserSystemd() override;

    // Starts the service and waits until it owns its name.
    bool startService();

    // The scopes made, by unit name, with the processes each was given.
    QHash<QString, QList<uint>> scopes() const;
    // The units whose members were asked for, in order.
    QStringList listed() const;
    // Counts the process among the unit's members, as one started in the scope
    // that then started a session of its own.
    void addMember(const QString &unit, uint pid);

    // What the fake's object sees; called on its thread.
    struct Members {
        QList<uint> placed;
        QList<uint> added;
    };
    QString startScope(const QString &unit, const QList<uint> &pids);
    std::optional<QList<uint>> membersOf(const QString &unit);

protected:
    void run() override;

private:
    QString m_address;
    mutable std::mutex m_lock;
    QHash<QString, Members> m_units;
    QStringList m_listed;
    std::atomic<int> m_state = 0; // 0 starting, 1 ready, -1 failed
};

} // namespace vorlune::test
