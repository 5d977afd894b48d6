#include "core/automations/ChildSessions.h"

#include "core/automations/ChildReaper.h"
#include "core/automations/ChildScopes.h"
#include "core/common/StoredFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vorlune {

namespace {

const QString recordPrefix = QStringLiteral("children-");
// A run holds a few sessions at a time (one per action under way), a line or two
// each: a record is read only this far, and only so many of its sessions count.
constexpr qint64 recordLimit = 64 * 1024;
constexpr qsizetype sessionsPerRecord = 256;
// One run records at a time, and few crash: a look reads only the latest records,
// the rest wait for a later look, and a folder of many more entries is looked
// through only this far.
constexpr qsizetype recordsPerLook = 16;
constexpr int entriesPerLook = 4096;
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

// The folder's path through this process's descriptor of it: nothing put at the
// folder's own path since, a link included, is followed.
QString throughDescriptor(int folderFd)
{
    return QStringLiteral("/proc/self/fd/%1").arg(folderFd);
}

// The run a record belongs to: "children-<mark>", or "children-<mark>.XXXXXX" for a
// temporary of a write a crash cut short.
QByteArray markOf(const QString &recordName)
{
    return recordName.mid(recordPrefix.size()).section(u'.', 0, 0).toLatin1();
}

// Whether a run is over: no process runs under its id that started when it did.
// A run killed but not yet reaped by its parent is a zombie, or a dying one whose
// main thread is (the program never ends its main thread first): it runs nothing
// any more, and what it left running is ended at once rather than left to the next start.
bool hasEnded(pid_t owner, quint64 ownerStart)
{
    const auto stat = readStat(QString::number(owner));
    return !stat || stat->startTime != ownerStart || stat->state == 'Z' || stat->state == 'X';
}

// A session a run held, as its record lists it.
struct Leftover {
    pid_t leader;
    quint64 startTime; // the leader's, recorded before it ran anything
    QString scope;
};

struct RunRecord {
    pid_t owner = 0;
    quint64 ownerStart = 0;
    QList<Leftover> sessions;
};

// "owner <pid> <start time>", then "session <pid> <start time>" per held session,
// and "scope <pid> <unit>" per session held in a scope; absent when the first line
// is not an owner's. Of a record read only to the limit, the line cut short is left out.
std::optional<RunRecord> parseRecord(QByteArray bytes)
{
    if (bytes.size() >= recordLimit)
        bytes.truncate(bytes.lastIndexOf('\n') + 1);
    const QList<QByteArray> lines = bytes.split('\n');
    const QList<QByteArray> owner = lines.value(0).split(' ');
    if (owner.size() != 3 || owner[0] != "owner")
        return std::nullopt;
    RunRecord record{pid_t(owner[1].toInt()), owner[2].toULongLong(), {}};
    QHash<pid_t, QString> scopes;
    for (const QByteArray &line : lines.mid(1)) {
        const QList<QByteArray> fields = line.split(' ');
        const QString unit = QString::fromLatin1(fields.value(2));
        if (fields.size() == 3 && fields[0] == "scope" && unit.startsWith(scopePrefix) && ChildScopes::isUnitName(unit))
            scopes.insert(pid_t(fields[1].toInt()), unit);
    }
    for (const QByteArray &line : lines.mid(1)) {
        if (record.sessions.size() == sessionsPerRecord)
            break;
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() != 3 || fields[0] != "session" || fields[1].toInt() <= 1)
            continue;
        const pid_t leader = pid_t(fields[1].toInt());
        record.sessions.append({leader, fields[2].toULongLong(), scopes.value(leader)});
    }
    return record;
}

struct RecordFile {
    QString name;
    qint64 modified; // seconds since the epoch
};

// The latest records in the folder but this run's own (a temporary of it may be
// being written meanwhile): regular files only, none through a link.
QList<RecordFile> latestRecords(int folderFd, const QByteArray &ownMark)
{
    QList<RecordFile> records;
    const int listed = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *listing = listed < 0 ? nullptr : ::fdopendir(listed);
    if (!listing) {
        if (listed >= 0)
            ::close(listed);
        return records;
    }
    const QByteArray prefix = recordPrefix.toLatin1();
    int entries = 0;
    while (const dirent *entry = ::readdir(listing)) {
        if (++entries > entriesPerLook)
            break;
        if (std::strncmp(entry->d_name, prefix.constData(), size_t(prefix.size())) != 0)
            continue;
        const QString name = QFile::decodeName(entry->d_name);
        struct stat info{};
        if (markOf(name) == ownMark || ::fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0
            || !S_ISREG(info.st_mode))
            continue;
        records.append({name, qint64(info.st_mtim.tv_sec)});
    }
    ::closedir(listing);
    std::sort(records.begin(), records.end(),
              [](const RecordFile &one, const RecordFile &other) { return one.modified > other.modified; });
    if (records.size() > recordsPerLook)
        records.resize(recordsPerLook);
    return records;
}

// The processes left of ended runs' sessions.
QSet<pid_t> doomedBy(const QList<Leftover> &leftovers, ChildScopes *scopes)
{
    QSet<pid_t> doomed;
    // Each leader of a run's session, with the earliest start recorded for it: a
    // process of its session that started since is the run's.
    QHash<pid_t, quint64> ours;
    QHash<pid_t, std::optional<quint64>> leaderStarts;
    for (const Leftover &leftover : leftovers) {
        // A living process under the leader's id that started at another time took
        // the id over: its session is a stranger's.
        auto leaderStart = leaderStarts.constFind(leftover.leader);
        if (leaderStart == leaderStarts.cend())
            leaderStart = leaderStarts.insert(leftover.leader, ChildSessions::startTime(leftover.leader));
        if (!*leaderStart || **leaderStart == leftover.startTime) {
            const auto known = ours.find(leftover.leader);
            if (known == ours.end())
                ours.insert(leftover.leader, leftover.startTime);
            else
                *known = std::min(*known, leftover.startTime);
        }
        // A scope holds only what its child started: there, the leader's session is
        // the run's own, whoever took the leader's id since.
        if (leftover.scope.isEmpty() || !scopes)
            continue;
        for (const pid_t pid : scopes->processes(leftover.scope)) {
            const auto stat = readStat(QString::number(pid));
            if (stat && stat->state != 'Z' && stat->session == leftover.leader && ownedByUs(QString::number(pid)))
                doomed.insert(pid);
        }
    }
    if (ours.isEmpty())
        return doomed;
    for (const QString &pid : processIds()) {
        const auto stat = readStat(pid);
        if (!stat || stat->state == 'Z' || !ownedByUs(pid))
            continue;
        // A process cannot leave its session but by starting one of its own, which
        // leaves it to the user; what it changed in its environment does not matter.
        const auto leader = ours.constFind(stat->session);
        if (leader != ours.cend() && stat->startTime >= *leader)
            doomed.insert(pid_t(pid.toInt()));
    }
    return doomed;
}

} // namespace

ChildSessions::ChildSessions()
    : m_mark(QUuid::createUuid().toString(QUuid::Id128).toLatin1())
{
}

ChildSessions::~ChildSessions()
{
    // The look and the reaper first: they look in the folders until they have ended.
    if (m_look.joinable())
        m_look.join();
    m_reaper.reset();
    for (const RecordFolder &folder : std::as_const(m_folders))
        ::close(folder.fd);
}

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

std::expected<int, storedfile::Failure> ChildSessions::openFolder(const QString &folder, bool create)
{
    const QByteArray path = QFile::encodeName(folder);
    if (create) {
        // Made for the user alone; whatever stands at the path already is left as it is.
        QDir().mkpath(QFileInfo(folder).absolutePath());
        ::mkdir(path.constData(), 0700);
    }
    if (const storedfile::Failure refusal = storedfile::folderRefusal(folder); !refusal.isEmpty())
        return std::unexpected(refusal);
    for (const RecordFolder &open : std::as_const(m_folders)) {
        if (open.path == folder)
            return open.fd;
    }
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT && !create)
            return -1;
        return std::unexpected(QString::fromLocal8Bit(std::strerror(errno)));
    }
    m_folders.append({folder, fd});
    return fd;
}

std::expected<int, storedfile::Failure> ChildSessions::recordIn(const QString &folder)
{
    std::lock_guard look(m_lookMutex);
    const auto fd = startRecording(folder);
    if (!fd)
        return std::unexpected(fd.error());
    return *fd < 0 ? 0 : endLeftovers(*fd);
}

std::expected<void, storedfile::Failure> ChildSessions::keepRecordIn(const QString &folder)
{
    std::lock_guard look(m_lookMutex);
    const auto fd = startRecording(folder);
    if (!fd)
        return std::unexpected(fd.error());
    return {};
}

std::expected<int, storedfile::Failure> ChildSessions::startRecording(const QString &folder)
{
    if (folder.isEmpty()) {
        std::lock_guard lock(m_mutex);
        m_recordFolder = -1;
        m_recordPath.clear();
        return -1;
    }
    const auto fd = openFolder(folder, true);
    if (!fd)
        return fd;
    std::lock_guard lock(m_mutex);
    m_recordFolder = *fd;
    m_recordPath = throughDescriptor(*fd) + u'/' + recordPrefix + QString::fromLatin1(m_mark);
    writeRecord();
    return fd;
}

void ChildSessions::endLeftoversLater(QStringList folders, std::function<void(int)> done)
{
    if (m_look.joinable())
        m_look.join();
    m_look = std::jthread([this, folders = std::move(folders), done = std::move(done)] {
        int ended = 0;
        for (const QString &folder : folders)
            ended += endLeftoversIn(folder).value_or(0);
        if (done)
            done(ended);
    });
}

std::expected<int, storedfile::Failure> ChildSessions::endLeftoversIn(const QString &folder)
{
    std::lock_guard look(m_lookMutex);
    const auto fd = openFolder(folder, false);
    if (!fd)
        return std::unexpected(fd.error());
    return *fd < 0 ? 0 : endLeftovers(*fd);
}

int ChildSessions::endLeftoversOfRunsEndedSince()
{
    std::lock_guard look(m_lookMutex);
    QSet<int> folders;
    for (const RunningRun &run : std::as_const(m_running)) {
        if (hasEnded(run.owner, run.startTime))
            folders.insert(run.folderFd);
    }
    int ended = 0;
    for (const int fd : folders)
        ended += endLeftovers(fd);
    return ended;
}

int ChildSessions::endLeftovers(int folderFd)
{
    const QString folder = throughDescriptor(folderFd);
    QStringList endedRecords;
    QList<Leftover> leftovers;
    m_running.removeIf([&](const RunningRun &run) { return run.folderFd == folderFd; });
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (const RecordFile &record : latestRecords(folderFd, m_mark)) {
        const auto bytes = storedfile::readHead(folder + u'/' + record.name, recordLimit);
        const std::optional<RunRecord> run = bytes && *bytes ? parseRecord(**bytes) : std::nullopt;
        if (!run) {
            // What a write cut short left before it wrote anything, once surely no write is on.
            if (now - record.modified >= 60)
                endedRecords.append(record.name);
            continue;
        }
        if (!hasEnded(run->owner, run->ownerStart)) {
            m_running.append({folderFd, run->owner, run->ownerStart});
            continue;
        }
        leftovers.append(run->sessions);
        endedRecords.append(record.name);
    }
    std::shared_ptr<ChildScopes> scopes;
    {
        std::lock_guard lock(m_mutex);
        scopes = m_scopes;
    }
    int ended = 0;
    for (const pid_t pid : doomedBy(leftovers, scopes.get())) {
        if (::kill(pid, SIGKILL) == 0)
            ++ended;
    }
    // Only once what they list is ended: a crash before leaves them for the next start.
    for (const QString &name : std::as_const(endedRecords))
        ::unlinkat(folderFd, QFile::encodeName(name).constData(), 0);
    if (!m_running.isEmpty())
        reaper();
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

    // Nothing of an earlier run that has ended since outlives this one either.
    std::lock_guard look(m_lookMutex);
    for (const RecordFolder &folder : std::as_const(m_folders))
        endLeftovers(folder.fd);
    std::lock_guard lock(m_mutex);
    if (m_recordFolder >= 0)
        ::unlinkat(m_recordFolder, QFile::encodeName(recordPrefix + QString::fromLatin1(m_mark)).constData(), 0);
    m_recordFolder = -1;
    m_recordPath.clear();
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
