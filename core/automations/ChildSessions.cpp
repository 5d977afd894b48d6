#include "core/automations/ChildSessions.h"

#include "core/automations/ChildReaper.h"
#include "core/automations/ChildScopes.h"
#include "core/common/StoredFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <csignal>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vorlune {

namespace {

const QString recordPrefix = QStringLiteral("children-");
// Only scopes of this program's naming are looked into, whatever a record says.
const QString scopePrefix = QStringLiteral("app-vorlune-");

struct ProcessStat {
    char state = '?';
    pid_t session = 0;
    quint64 startTime = 0;
};

std::optional<ProcessStat> readStat(const QString &pid)
{
    QFile file(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = file.read(4096);
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    // After the name: state ppid pgrp session ... with the start time 22nd of all.
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    if (fields.size() < 20 || fields[0].isEmpty())
        return std::nullopt;
    return ProcessStat{fields[0][0], pid_t(fields[3].toInt()), fields[19].toULongLong()};
}

QStringList processIds()
{
    QStringList ids;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!entry.isEmpty() && entry[0].isDigit())
            ids.append(entry);
    }
    return ids;
}

bool ownedByUs(const QString &pid)
{
    struct stat info{};
    return ::stat(QFile::encodeName(QStringLiteral("/proc/") + pid).constData(), &info) == 0 && info.st_uid == ::getuid();
}

} // namespace

ChildSessions::ChildSessions()
    : m_mark(QUuid::createUuid().toString(QUuid::Id128).toLatin1())
{
}

// The reaper, the last member, ends first.
ChildSessions::~ChildSessions() = default;

ChildReaper &ChildSessions::reaper()
{
    std::call_once(m_reaperStarted, [this] { m_reaper = std::make_unique<ChildReaper>(*this); });
    return *m_reaper;
}

QByteArray ChildSessions::environmentEntry() const
{
    return QByteArray(environmentName) + '=' + m_mark;
}

void ChildSessions::hold()
{
    std::lock_guard lock(m_mutex);
    if (m_held)
        return;
    m_held = true;
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
}

std::optional<quint64> ChildSessions::startTime(pid_t pid)
{
    const auto stat = readStat(QString::number(pid));
    if (!stat)
        return std::nullopt;
    return stat->startTime;
}

int ChildSessions::signalSession(pid_t leader, int signal)
{
    if (leader <= 1)
        return 0;
    int reached = 0;
    for (const QString &pid : processIds()) {
        const auto stat = readStat(pid);
        if (stat && stat->session == leader && stat->state != 'Z' && ::kill(pid.toInt(), signal) == 0)
            ++reached;
    }
    return reached;
}

bool ChildSessions::sessionHasOtherMembers(pid_t leader)
{
    for (const QString &pid : processIds()) {
        if (pid.toInt() == leader)
            continue;
        const auto stat = readStat(pid);
        if (stat && stat->session == leader && stat->state != 'Z')
            return true;
    }
    return false;
}

void ChildSessions::useScopes(std::shared_ptr<ChildScopes> scopes)
{
    std::lock_guard lock(m_mutex);
    m_scopes = std::move(scopes);
}

int ChildSessions::recordIn(const QString &folder)
{
    if (folder.isEmpty()) {
        std::lock_guard lock(m_mutex);
        m_recordPath.clear();
        return 0;
    }
    struct Leftover {
        pid_t leader;
        quint64 startTime; // the leader's, recorded before it ran anything
        bool leaderIsOurs; // no stranger took the leader's id since
        QString scope;
    };
    QList<Leftover> leftovers;
    const QFileInfoList records =
        QDir(folder).entryInfoList({recordPrefix + u'*'}, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &record : records) {
        const auto bytes = storedfile::read(record.absoluteFilePath(), 1024 * 1024);
        if (!bytes || !*bytes)
            continue;
        // "owner <pid> <start time>", then "session <pid> <start time>" per held
        // session, and "scope <pid> <unit>" per session held in a scope.
        const QList<QByteArray> lines = (*bytes)->split('\n');
        const QList<QByteArray> owner = lines.value(0).split(' ');
        const QByteArray mark = record.fileName().mid(recordPrefix.size()).toLatin1();
        if (owner.size() != 3 || owner[0] != "owner" || mark == m_mark)
            continue;
        const auto ownerStart = startTime(pid_t(owner[1].toInt()));
        if (ownerStart && *ownerStart == owner[2].toULongLong())
            continue; // that run is still going
        QHash<pid_t, QString> scopes;
        for (const QByteArray &line : lines.mid(1)) {
            const QList<QByteArray> fields = line.split(' ');
            const QString unit = QString::fromLatin1(fields.value(2));
            if (fields.size() == 3 && fields[0] == "scope" && unit.startsWith(scopePrefix)
                && ChildScopes::isUnitName(unit))
                scopes.insert(pid_t(fields[1].toInt()), unit);
        }
        for (const QByteArray &line : lines.mid(1)) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() != 3 || fields[0] != "session" || fields[1].toInt() <= 1)
                continue;
            Leftover leftover{pid_t(fields[1].toInt()), fields[2].toULongLong(), false, {}};
            // A living process under the leader's id that started at another time took
            // the id over: its session is a stranger's.
            const auto leaderStart = startTime(leftover.leader);
            leftover.leaderIsOurs = !leaderStart || *leaderStart == leftover.startTime;
            leftover.scope = scopes.value(leftover.leader);
            if (leftover.leaderIsOurs || !leftover.scope.isEmpty())
                leftovers.append(leftover);
        }
        QFile::remove(record.absoluteFilePath());
    }
    QSet<pid_t> doomed;
    std::shared_ptr<ChildScopes> scopes;
    {
        std::lock_guard lock(m_mutex);
        scopes = m_scopes;
    }
    // A scope holds only what its child started: there, the leader's session is
    // the run's own, whoever took the leader's id since.
    for (const Leftover &leftover : leftovers) {
        if (leftover.scope.isEmpty() || !scopes)
            continue;
        for (const pid_t pid : scopes->processes(leftover.scope)) {
            const auto stat = readStat(QString::number(pid));
            if (stat && stat->state != 'Z' && stat->session == leftover.leader && ownedByUs(QString::number(pid)))
                doomed.insert(pid);
        }
    }
    if (std::any_of(leftovers.cbegin(), leftovers.cend(), [](const Leftover &l) { return l.leaderIsOurs; })) {
        for (const QString &pid : processIds()) {
            const auto stat = readStat(pid);
            if (!stat || stat->state == 'Z' || !ownedByUs(pid))
                continue;
            // A process cannot leave its session but by starting one of its own, which
            // leaves it to the user; what it changed in its environment does not matter.
            for (const Leftover &leftover : leftovers) {
                if (leftover.leaderIsOurs && stat->session == leftover.leader && stat->startTime >= leftover.startTime) {
                    doomed.insert(pid_t(pid.toInt()));
                    break;
                }
            }
        }
    }
    int ended = 0;
    for (const pid_t pid : doomed) {
        if (::kill(pid, SIGKILL) == 0)
            ++ended;
    }
    std::lock_guard lock(m_mutex);
    m_recordPath = folder + u'/' + recordPrefix + QString::fromLatin1(m_mark);
    writeRecord();
    return ended;
}

void ChildSessions::writeRecord()
{
    if (m_recordPath.isEmpty())
        return;
    QByteArray text = "owner " + QByteArray::number(::getpid()) + ' '
        + QByteArray::number(startTime(::getpid()).value_or(0)) + '\n';
    for (auto it = m_recorded.cbegin(); it != m_recorded.cend(); ++it)
        text += "session " + QByteArray::number(it.key()) + ' ' + QByteArray::number(it.value()) + '\n';
    for (auto it = m_scopeOf.cbegin(); it != m_scopeOf.cend(); ++it)
        text += "scope " + QByteArray::number(it.key()) + ' ' + it.value().toLatin1() + '\n';
    [[maybe_unused]] const auto written = storedfile::write(m_recordPath, text);
}

void ChildSessions::started(pid_t leader, bool recorded)
{
    std::shared_ptr<ChildScopes> scopes;
    {
        std::lock_guard lock(m_mutex);
        m_leaders.insert(leader);
        if (!recorded)
            return;
        m_recorded.insert(leader, startTime(leader).value_or(0));
        writeRecord();
        scopes = m_scopes;
    }
    // Asked of the bus without the lock: other children start and end meanwhile.
    const std::optional<QString> scope = scopes ? scopes->place(leader, QString::fromLatin1(m_mark)) : std::nullopt;
    if (!scope)
        return;
    std::lock_guard lock(m_mutex);
    if (!m_recorded.contains(leader))
        return;
    m_scopeOf.insert(leader, *scope);
    writeRecord();
}

void ChildSessions::ended(pid_t leader)
{
    std::lock_guard lock(m_mutex);
    m_leaders.remove(leader);
    m_scopeOf.remove(leader);
    if (m_recorded.remove(leader))
        writeRecord();
}

bool ChildSessions::isLeader(pid_t pid)
{
    std::lock_guard lock(m_mutex);
    return m_leaders.contains(pid);
}

void ChildSessions::endAll(std::chrono::milliseconds grace)
{
    QList<pid_t> leaders;
    {
        std::lock_guard lock(m_mutex);
        leaders = m_recorded.keys();
    }
    bool any = false;
    for (const pid_t leader : leaders)
        any = signalSession(leader, SIGTERM) > 0 || any;
    const auto end = std::chrono::steady_clock::now() + grace;
    while (any && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        any = false;
        for (const pid_t leader : leaders)
            any = any || signalSession(leader, 0) > 0;
    }
    for (const pid_t leader : leaders)
        signalSession(leader, SIGKILL);
}

void ChildSessions::reapOrphans()
{
    if (m_spawning > 0)
        return;
    for (const QString &task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(QStringLiteral("/proc/self/task/") + task + QStringLiteral("/children"));
        if (!children.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &child : children.readAll().split(' ')) {
            const pid_t pid = pid_t(child.trimmed().toInt());
            if (pid <= 0 || isLeader(pid))
                continue;
            const auto stat = readStat(QString::number(pid));
            // Only zombies: a running child started elsewhere in the program is left to its starter.
            if (stat && stat->state == 'Z')
                ::waitpid(pid, nullptr, WNOHANG);
        }
    }
}

} // namespace vorlune
