#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusVariant>
#include <QList>
#include <QMetaType>
#include <QString>
#include <chrono>
#include <mutex>
#include <optional>
#include <sys/types.h>

namespace vorlune {

// Cgroups of their own for the program's children, where the user's systemd
// offers them: each child is put in a transient scope (StartTransientUnit on
// org.freedesktop.systemd1, on the session bus) before it runs anything, and
// nothing it starts can leave that scope. Without a user systemd nothing is
// made, and the children are found by their sessions alone (ChildSessions).
// Any thread; every call blocks on the bus for at most the timeout.
class ChildScopes {
public:
    static inline const QString service = QStringLiteral("org.freedesktop.systemd1");
    static inline const QString path = QStringLiteral("/org/freedesktop/systemd1");
    static inline const QString managerInterface = QStringLiteral("org.freedesktop.systemd1.Manager");

    // The user's session bus, or the bus at `busAddress` (a test's own).
    explicit ChildScopes(QString busAddress = {}, std::chrono::milliseconds timeout = std::chrono::seconds(2));
    ~ChildScopes();
    ChildScopes(const ChildScopes &) = delete;
    ChildScopes &operator=(const ChildScopes &) = delete;

    // Whether a user systemd answers on the bus; asked once.
    bool available();

    // Puts the process, which runs nothing of its own yet, in a new scope named
    // after `label`, and waits until the scope holds it. The scope's unit name,
    // or absent when it could not be made (the process stays where it is).
    std::optional<QString> place(pid_t pid, const QString &label);

    // The processes in the unit's cgroup; empty when the unit is gone or no
    // user systemd answers.
    QList<pid_t> processes(const QString &unit);

    // What a unit name may hold: letters, digits, ':', '_', '.' and '-'.
    static bool isUnitName(const QString &name);

    // The types StartTransientUnit and GetUnitProcesses speak in.
    struct Property {
        QString name;
        QDBusVariant value;
    };
    struct AuxiliaryUnit {
        QString name;
        QList<Property> properties;
    };
    struct Process {
        QString cgroup;
        quint32 pid = 0;
        QString command;
    };
    // Lets QtDBus marshal them; once per program, any thread.
    static void registerTypes();

private:
    QDBusConnection bus();

    QString m_connectionName;
    QString m_address;
    int m_timeoutMs;
    std::mutex m_lock;
    std::optional<bool> m_available;
};

QDBusArgument &operator<<(QDBusArgument &argument, const ChildScopes::Property &property);
const QDBusArgument &operator>>(const QDBusArgument &argument, ChildScopes::Property &property);
QDBusArgument &operator<<(QDBusArgument &argument, const ChildScopes::AuxiliaryUnit &unit);
const QDBusArgument &operator>>(const QDBusArgument &argument, ChildScopes::AuxiliaryUnit &unit);
QDBusArgument &operator<<(QDBusArgument &argument, const ChildScopes::Process &process);
const QDBusArgument &operator>>(const QDBusArgument &argument, ChildScopes::Process &process);

} // namespace vorlune

Q_DECLARE_METATYPE(vorlune::ChildScopes::Property)
Q_DECLARE_METATYPE(vorlune::ChildScopes::AuxiliaryUnit)
Q_DECLARE_METATYPE(vorlune::ChildScopes::Process)
