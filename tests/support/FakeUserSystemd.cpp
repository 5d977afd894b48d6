/*
 * Plays the user's systemd on a private bus: it records which processes were put in which scope
 * and finds a scope's members in /proc. Manager, which lives on run()'s stack, decodes the calls
 * and passes them to startScope() and membersOf() on the service's thread. The test reads scopes()
 * and listed() from its own thread, so m_lock guards the units and the list of questions.
 * startService() comes first; the destructor ends the event loop and joins the thread.
 */
#include "support/FakeUserSystemd.h"

#include "support/WaitUntil.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>

namespace {

// One entry of a GetUnitProcesses reply. The operators below write and read the fields in this
// order, which gives the D-Bus signature (sus); qDBusRegisterMetaType needs both of them.
struct UnitProcess {
    QString cgroup;
    quint32 pid = 0;
    QString command;
};

QDBusArgument &operator<<(QDBusArgument &argument, const UnitProcess &process)
{
    argument.beginStructure();
    argument << process.cgroup << process.pid << process.command;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, UnitProcess &process)
{
    argument.beginStructure();
    argument >> process.cgroup >> process.pid >> process.command;
    argument.endStructure();
    return argument;
}

} // namespace

Q_DECLARE_METATYPE(UnitProcess)

namespace vorlune::test {

namespace {

// The session of a live process, or 0.
uint sessionOf(const QString &pid)
{
    QFile stat("/proc/" + pid + "/stat");
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.read(4096);
    // The command name may hold spaces and parentheses itself, so the split starts after the last
    // closing one. "42 (a) b) S 1 42 40" leaves S, 1, 42 and 40: state, parent, group and session.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // A zombie still has its stat file but counts as ended.
    return fields.value(0) == "Z" ? 0 : fields.value(3).toUInt();
}

class Manager : public QDBusVirtualObject {
public:
    explicit Manager(FakeUserSystemd &fake) : m_fake(fake) {}

    QString introspect(const QString &) const override { return {}; }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        const QList<QVariant> arguments = message.arguments();
        if (message.member() == "StartTransientUnit" && arguments.size() == 4) {
            QList<uint> pids;
            // const picks the reading overloads of beginArray() and beginStructure(); the others
            // are for writing.
            const QDBusArgument properties = arguments[2].value<QDBusArgument>();
            properties.beginArray();
            while (!properties.atEnd()) {
                QString name;
                QDBusVariant value;
                properties.beginStructure();
                properties >> name >> value;
                properties.endStructure();
                // Other properties are read past; without PIDs the scope is made with no
                // processes.
                if (name == "PIDs")
                    pids = qdbus_cast<QList<uint>>(value.variant());
            }
            properties.endArray();
            const QString job = m_fake.startScope(arguments[0].toString(), pids);
            connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(job))));
            return true;
        }
        if (message.member() == "GetUnitProcesses" && arguments.size() == 1) {
            const auto members = m_fake.membersOf(arguments[0].toString());
            // No value means an unknown unit; a known one without members gets an empty list.
            if (!members) {
                connection.send(message.createErrorReply("org.freedesktop.systemd1.NoSuchUnit", "No such unit"));
                return true;
            }
            QList<UnitProcess> processes;
            for (const uint pid : *members)
                processes.append({"/app.slice/" + arguments[0].toString(), pid, {}});
            connection.send(message.createReply(QVariant::fromValue(processes)));
            return true;
        }
        return false;
    }

private:
    FakeUserSystemd &m_fake;
};

} // namespace

FakeUserSystemd::~FakeUserSystemd()
{
    quit();
    // A thread still running when destroyed would end the whole test program.
    wait();
}

bool FakeUserSystemd::startService()
{
    start();
    waitUntil([this] { return m_state != 0; }, 30'000);
    return m_state == 1;
}

QHash<QString, QList<uint>> FakeUserSystemd::scopes() const
{
    std::lock_guard lock(m_lock);
    QHash<QString, QList<uint>> scopes;
    for (auto it = m_units.cbegin(); it != m_units.cend(); ++it)
        scopes.insert(it.key(), it->placed);
    return scopes;
}

QStringList FakeUserSystemd::listed() const
{
    std::lock_guard lock(m_lock);
    return m_listed;
}

// Makes the unit when it is not there yet, so it then appears in scopes() with no placed
// processes.
void FakeUserSystemd::addMember(const QString &unit, uint pid)
{
    std::lock_guard lock(m_lock);
    m_units[unit].added.append(pid);
}

// Starting a known unit again replaces its placed processes but keeps the added ones. The job
// number is the count of units, so it does not grow then.
QString FakeUserSystemd::startScope(const QString &unit, const QList<uint> &pids)
{
    std::lock_guard lock(m_lock);
    m_units[unit].placed = pids;
    return "/org/freedesktop/systemd1/job/" + QString::number(m_units.size());
}

std::optional<QList<uint>> FakeUserSystemd::membersOf(const QString &unit)
{
    Members members;
    {
        // Only the copy is made under the lock, so the walk through /proc does not hold up the
        // test's thread. The question is noted even for an unknown unit.
        std::lock_guard lock(m_lock);
        m_listed.append(unit);
        if (!m_units.contains(unit))
            return std::nullopt;
        members = m_units.value(unit);
    }
    // What the placed processes started stays in the scope: here, their sessions.
    QList<uint> found = members.added;
    for (const QString &pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const uint id = pid.toUInt();
        if (id == 0 || found.contains(id))
            continue;
        // With 500 placed, a process 512 in session 500 is found; once 512 has a session of its
        // own it is not, and needs addMember().
        if (members.placed.contains(id) || members.placed.contains(sessionOf(pid)))
            found.append(id);
    }
    return found;
}

void FakeUserSystemd::run()
{
    qDBusRegisterMetaType<UnitProcess>();
    qDBusRegisterMetaType<QList<UnitProcess>>();
    const QString name = QStringLiteral("fake-user-systemd-%1").arg(quintptr(this));
    {
        QDBusConnection bus = QDBusConnection::connectToBus(m_address, name);
        Manager manager(*this);
        const bool ok = bus.isConnected() && bus.registerService("org.freedesktop.systemd1")
                        && bus.registerVirtualObject("/org/freedesktop/systemd1", &manager);
        m_state = ok ? 1 : -1;
        if (ok)
            exec();
        // The connection must let go of manager before the end of the block destroys it.
        bus.unregisterObject("/org/freedesktop/systemd1");
    }
    QDBusConnection::disconnectFromBus(name);
}

} // namespace vorlune::test

#include "moc_FakeUserSystemd.cpp"
