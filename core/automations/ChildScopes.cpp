/*
 * Asks the user's systemd over D-Bus to put a child in a scope of its own, and which processes a
 * scope holds. place starts the unit and then repeats processes until the child shows up in it.
 * Both go through available first, whose remembered answer decides whether systemd is asked at
 * all. Bus failures come back as empty results, not as errors. The stream operators give the
 * structures the layout these calls exchange, and must be registered before the first call, which
 * the constructor sees to.
 */
#include "core/automations/ChildScopes.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QRegularExpression>
#include <thread>

namespace vorlune {

namespace {

const QString busService = QStringLiteral("org.freedesktop.DBus");

// A D-Bus structure is its fields in order between a begin and an end.
template <typename... Fields>
QDBusArgument &writeStructure(QDBusArgument &argument, const Fields &...fields)
{
    // The order of the arguments is the order on the wire: a name and a variant become (sv).
    // Reading must use the same order.
    argument.beginStructure();
    (argument << ... << fields);
    argument.endStructure();
    return argument;
}

template <typename... Fields>
const QDBusArgument &readStructure(const QDBusArgument &argument, Fields &...fields)
{
    argument.beginStructure();
    (argument >> ... >> fields);
    argument.endStructure();
    return argument;
}

} // namespace

QDBusArgument &operator<<(QDBusArgument &argument, const ChildScopes::Property &property)
{
    return writeStructure(argument, property.name, property.value);
}

const QDBusArgument &operator>>(const QDBusArgument &argument, ChildScopes::Property &property)
{
    return readStructure(argument, property.name, property.value);
}

QDBusArgument &operator<<(QDBusArgument &argument, const ChildScopes::AuxiliaryUnit &unit)
{
    return writeStructure(argument, unit.name, unit.properties);
}

const QDBusArgument &operator>>(const QDBusArgument &argument, ChildScopes::AuxiliaryUnit &unit)
{
    return readStructure(argument, unit.name, unit.properties);
}

QDBusArgument &operator<<(QDBusArgument &argument, const ChildScopes::Process &process)
{
    return writeStructure(argument, process.cgroup, process.pid, process.command);
}

const QDBusArgument &operator>>(const QDBusArgument &argument, ChildScopes::Process &process)
{
    return readStructure(argument, process.cgroup, process.pid, process.command);
}

void ChildScopes::registerTypes()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The lists are registered besides their elements because the messages carry lists, and
        // QtDBus cannot marshal a type it does not know.
        qDBusRegisterMetaType<Property>();
        qDBusRegisterMetaType<QList<Property>>();
        qDBusRegisterMetaType<AuxiliaryUnit>();
        qDBusRegisterMetaType<QList<AuxiliaryUnit>>();
        qDBusRegisterMetaType<Process>();
        qDBusRegisterMetaType<QList<Process>>();
    });
}

// The object's address in the connection name keeps instances that live at the same time from
// sharing a connection.
ChildScopes::ChildScopes(QString busAddress, std::chrono::milliseconds timeout)
    : m_connectionName(QStringLiteral("vorlune-child-scopes-%1").arg(quintptr(this))),
      m_address(std::move(busAddress)), m_timeoutMs(int(timeout.count()))
{
    registerTypes();
}

ChildScopes::~ChildScopes()
{
    // Only the connection under this object's own name is closed; the session bus connection is
    // shared with the rest of the program.
    if (!m_address.isEmpty())
        QDBusConnection::disconnectFromBus(m_connectionName);
}

QDBusConnection ChildScopes::bus()
{
    if (m_address.isEmpty())
        return QDBusConnection::sessionBus();
    // QtDBus returns the existing connection when the name is already in use, so calling this for
    // each message does not open a new one.
    return QDBusConnection::connectToBus(m_address, m_connectionName);
}

bool ChildScopes::available()
{
    // Held during the call too, so threads that ask at the same time wait for one answer. A no is
    // remembered as well: a systemd that appears later goes unnoticed by this object.
    std::lock_guard lock(m_lock);
    if (!m_available) {
        QDBusConnection connection = bus();
        bool owned = false;
        if (connection.isConnected()) {
            QDBusMessage ask = QDBusMessage::createMethodCall(busService, QStringLiteral("/org/freedesktop/DBus"),
                                                              busService, QStringLiteral("NameHasOwner"));
            ask << service;
            const QDBusMessage reply = connection.call(ask, QDBus::Block, m_timeoutMs);
            // An error, a timeout or a reply without arguments counts as no.
            owned = reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toBool();
        }
        m_available = owned;
    }
    return *m_available;
}

bool ChildScopes::isUnitName(const QString &name)
{
    // The set has no space, which matters to ChildSessions: it writes unit names into record lines
    // that it later splits at spaces.
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9:_.\\-]{1,255}$"));
    return allowed.match(name).hasMatch();
}

std::optional<QString> ChildScopes::place(pid_t pid, const QString &label)
{
    // Label ab12 and pid 4321 give app-vorlune-ab12-4321.scope. ChildSessions accepts only
    // recorded scopes that start with app-vorlune-, so the two must change together.
    const QString unit = QStringLiteral("app-vorlune-%1-%2.scope").arg(label).arg(pid);
    if (pid <= 1 || !isUnitName(unit) || !available())
        return std::nullopt;
    QDBusMessage start =
        QDBusMessage::createMethodCall(service, path, managerInterface, QStringLiteral("StartTransientUnit"));
    // The list must be of uint, since D-Bus tells signed from unsigned and systemd takes the ids
    // as unsigned.
    const QList<Property> properties{
        {QStringLiteral("Description"), QDBusVariant(QStringLiteral("Started by a Vorlune automation"))},
        {QStringLiteral("PIDs"), QDBusVariant(QVariant::fromValue(QList<uint>{uint(pid)}))},
    };
    // With mode "fail", a conflicting queued job makes the request fail instead of being replaced.
    // The empty list of auxiliary units is still sent, as the method takes four arguments.
    start << unit << QStringLiteral("fail") << QVariant::fromValue(properties)
          << QVariant::fromValue(QList<AuxiliaryUnit>{});
    const QDBusMessage reply = bus().call(start, QDBus::Block, m_timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return std::nullopt;
    // The scope takes the process when its start job runs, which may come after the reply.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_timeoutMs);
    for (;;) {
        if (processes(unit).contains(pid))
            return unit;
        // Checked after asking, so the scope is looked into at least once, however short the
        // timeout.
        if (std::chrono::steady_clock::now() >= end)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

QList<pid_t> ChildScopes::processes(const QString &unit)
{
    if (!isUnitName(unit) || !available())
        return {};
    QDBusMessage ask = QDBusMessage::createMethodCall(service, path, managerInterface, QStringLiteral("GetUnitProcesses"));
    ask << unit;
    const QDBusMessage reply = bus().call(ask, QDBus::Block, m_timeoutMs);
    // A failed call looks the same to the caller as a scope with nothing in it. The check for
    // arguments also keeps at(0) within range.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    QList<pid_t> pids;
    for (const Process &process : qdbus_cast<QList<Process>>(reply.arguments().at(0)))
        pids.append(pid_t(process.pid));
    return pids;
}

} // namespace vorlune
