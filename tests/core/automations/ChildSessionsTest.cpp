#include "core/automations/ChildProcess.h"
#include "core/automations/ChildScopes.h"
#include "core/automations/ChildSessions.h"

#include "ProcessTable.h"
#include "support/FakeUserSystemd.h"
#include "support/Files.h"
#include "support/PrivateXServer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace vorlune;
using namespace std::chrono_literals;
using vorlune::testing::eventually;
using vorlune::testing::processIdsWith;
using vorlune::testing::processesWith;
using vorlune::testing::uniqueSleepSeconds;
using vorlune::test::writeFile;

namespace {

// Runs a shell command as an action does, on a thread of its own.
class Action {
public:
    Action(ChildSessions &sessions, const QString &script)
        : m_thread([this, &sessions, script] {
            m_ending = ChildProcess::run(sessions, "/bin/sh", {"-c", script}, m_stop.get_token());
        })
    {
    }
    ~Action()
    {
        if (m_thread.joinable()) {
            m_stop.request_stop();
            m_thread.join();
        }
    }

    void cancel() { m_stop.request_stop(); }
    std::expected<ChildProcess::Ending, ChildProcess::NotRun> ending()
    {
        m_thread.join();
        return m_ending;
    }

private:
    std::stop_source m_stop;
    std::expected<ChildProcess::Ending, ChildProcess::NotRun> m_ending = std::unexpected(ChildProcess::NotRun{});
    std::thread m_thread;
};

// The session of a live process whose command line has the marker.
qint64 sessionWith(const QString &marker)
{
    const QList<int> pids = processIdsWith(marker);
    if (pids.isEmpty())
        return 0;
    QFile stat("/proc/" + QString::number(pids[0]) + "/stat");
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2).split(' ').value(3).toLongLong();
}

// A sleep in a session of its own, as a crashed run's leftover would be; returns the session.
qint64 startInSession(const QString &marker, bool marked, const QByteArray &mark)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (marked)
        environment.insert(ChildSessions::environmentName, QString::fromLatin1(mark));
    else
        environment.remove(ChildSessions::environmentName);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProgram("setsid");
    process.setArguments({"sh", "-c", "sleep \"$0\" & wait", marker});
    if (!process.startDetached() || !eventually([&] { return processesWith("sleep " + marker) == 1; }, 10s))
        return 0;
    return sessionWith("sleep " + marker);
}

QByteArray runsMark(const ChildSessions &sessions)
{
    return sessions.environmentEntry().split('=').value(1);
}

// The scopes a test gives the program's sessions, and the sessions it started,
// let go of however the test ends: a sleep left running would hold the test's output open.
class ScopesInUse {
public:
    explicit ScopesInUse(ChildSessions &held) : m_held(held) {}
    ~ScopesInUse()
    {
        (void)m_held.recordIn({});
        m_held.useScopes(nullptr);
        for (const qint64 leader : sessions)
            ChildSessions::signalSession(pid_t(leader), SIGKILL);
    }
    QList<qint64> sessions;

private:
    ChildSessions &m_held;
};

// A busy machine answers slowly: the bus is given seconds.
std::shared_ptr<ChildScopes> scopesOn(const QString &address)
{
    return std::make_shared<ChildScopes>(address, 20s);
}

// What the kernel has counted of the calling thread so far: its reads, the bytes
// they brought, and how often it slept. A busy machine changes what a thread's
// work costs, never these.
struct ThreadCounts {
    qint64 reads = 0;
    qint64 bytesRead = 0;
    qint64 sleeps = 0;
    bool known = false;

    static ThreadCounts now()
    {
        const auto field = [](const QString &path, const QByteArray &name) -> std::optional<qint64> {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return std::nullopt;
            for (const QByteArray &line : file.readAll().split('\n')) {
                if (line.startsWith(name + ':'))
                    return line.mid(name.size() + 1).trimmed().toLongLong();
            }
            return std::nullopt;
        };
        const auto reads = field("/proc/thread-self/io", "syscr");
        const auto bytesRead = field("/proc/thread-self/io", "rchar");
        const auto sleeps = field("/proc/thread-self/status", "voluntary_ctxt_switches");
        return {reads.value_or(0), bytesRead.value_or(0), sleeps.value_or(0), reads && bytesRead && sleeps};
    }
    ThreadCounts operator-(const ThreadCounts &earlier) const
    {
        return {reads - earlier.reads, bytesRead - earlier.bytesRead, sleeps - earlier.sleeps, known && earlier.known};
    }
};

// A shell command that floods its standard output, redirected by `redirect`, with
// 768 MiB (three seconds at the program's pace) and then writes how much it got out
// in how long to the file `report`. The flood is a size, not a time: cut at a time,
// a copier that a busy machine starts late is cut before it can say anything. The
// minute is only a bound for a reader that stops.
QString floodInto(const QString &redirect, const QString &report)
{
    return "LC_ALL=C timeout -s INT 60 dd if=/dev/zero bs=64K count=12288 " + redirect + " 2>\"" + report + "\"";
}

// What a flood got out, as it reported.
struct Flood {
    double bytes = 0;
    double seconds = 0;

    static Flood reportedIn(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QRegularExpressionMatch copied =
            QRegularExpression(R"((\d+) bytes .* copied, ([0-9.]+) s)").match(QString::fromLatin1(file.readAll()));
        return {copied.captured(1).toDouble(), copied.captured(2).toDouble()};
    }
};

// An earlier run of the program, stood in for by a process whose parent, as a
// launcher that never waits for its children, leaves it a zombie once it is killed.
class EarlierRun {
public:
    EarlierRun()
    {
        QProcess::startDetached("sh", {"-c", "sleep \"$0\" & exec sleep \"$1\"", m_run, m_parent});
        eventually([&] { return processesWith("sleep " + m_run) == 1; }, 10s);
        m_pid = processIdsWith("sleep " + m_run).value(0);
    }
    ~EarlierRun()
    {
        // The parent's end hands the zombie to a reaper.
        for (const int pid : processIdsWith("sleep " + m_parent))
            ::kill(pid, SIGKILL);
        kill();
    }
    bool started() const { return m_pid > 1; }
    // Its record: its owner line, then one line per session.
    void writeRecord(const QString &path, const QList<qint64> &leaders) const
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("owner " + QByteArray::number(m_pid) + " "
                   + QByteArray::number(ChildSessions::startTime(m_pid).value_or(0)) + "\n");
        for (const qint64 leader : leaders)
            file.write("session " + QByteArray::number(leader) + " "
                       + QByteArray::number(ChildSessions::startTime(pid_t(leader)).value_or(0)) + "\n");
    }
    // Killed as a crash kills; waits until only its zombie is left.
    bool kill()
    {
        if (m_pid > 1)
            ::kill(m_pid, SIGKILL);
        return eventually([&] { return processesWith("sleep " + m_run) == 0; }, 10s);
    }

private:
    QString m_run = uniqueSleepSeconds();
    QString m_parent = uniqueSleepSeconds();
    pid_t m_pid = 0;
};

QStringList recordsIn(const QString &folder)
{
    return QDir(folder).entryList({"children-*"}, QDir::Files | QDir::Hidden | QDir::System);
}

// Each test holds its children in sessions of its own, as the program holds its own.
class ChildSessionsTest : public ::testing::Test {
protected:
    ChildSessions sessions;
};

} // namespace

TEST_F(ChildSessionsTest, CancellingEndsWhatLeftTheChildsProcessGroup)
{
    const QString marker = uniqueSleepSeconds();
    // timeout puts itself and its command in a process group of their own.
    Action action(sessions, "m=" + marker + "; timeout $m sleep $m & wait");
    ASSERT_TRUE(eventually([&] { return processesWith("sleep " + marker) == 2; }, 10s));
    action.cancel();
    EXPECT_TRUE(action.ending());
    EXPECT_TRUE(eventually([&] { return processesWith("sleep " + marker) == 0; }, 10s));
}

TEST_F(ChildSessionsTest, AtQuitEveryHeldSessionEndsAndOnlyThose)
{
    const QString marker = uniqueSleepSeconds();
    const QString own = uniqueSleepSeconds();
    Action action(sessions, "m=" + marker + "; o=" + own + "; timeout $m sleep $m & setsid sleep $o & wait");
    ASSERT_TRUE(eventually([&] { return processesWith("sleep " + marker) == 2 && processesWith("sleep " + own) == 1; }, 10s));
    sessions.endAll(2s);
    const auto ending = action.ending();
    ASSERT_TRUE(ending);
    EXPECT_FALSE(ending->succeeded());
    EXPECT_TRUE(eventually([&] { return processesWith("sleep " + marker) == 0; }, 10s));
    // A program that started a session of its own is the user's to end.
    const QList<int> left = processIdsWith("sleep " + own);
    ASSERT_EQ(left.size(), 1);
    ::kill(left[0], SIGKILL);
}

TEST_F(ChildSessionsTest, TheLeftoversOfACrashedRunAreEndedAtTheNextStartAndNothingElse)
{
    QTemporaryDir folder;
    const QByteArray crashedMark = "0123456789abcdef0123456789abcdef";
    const QString leftover = uniqueSleepSeconds();
    const QString stranger = uniqueSleepSeconds();
    const QString living = uniqueSleepSeconds();
    // Without the run's mark, as a child that cleared its environment: its session finds it.
    const qint64 leftoverLeader = startInSession(leftover, false, crashedMark);
    // A session whose leader's id was taken over by another process: never signalled.
    const qint64 strangerLeader = startInSession(stranger, true, crashedMark);
    const QByteArray livingMark = "fedcba9876543210fedcba9876543210";
    const qint64 livingLeader = startInSession(living, true, livingMark);
    ASSERT_GT(leftoverLeader, 1);
    ASSERT_GT(strangerLeader, 1);
    ASSERT_GT(livingLeader, 1);

    const auto record = [&](const QByteArray &mark, const QByteArray &owner, QList<qint64> leaders,
                            qint64 strangerTimeShift = 0) {
        QFile file(folder.filePath("children-" + QString::fromLatin1(mark)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("owner " + owner + "\n");
        for (const qint64 leader : leaders) {
            const qint64 shift = leader == strangerLeader ? strangerTimeShift : 0;
            file.write("session " + QByteArray::number(leader) + " "
                       + QByteArray::number(ChildSessions::startTime(pid_t(leader)).value_or(0) - shift) + "\n");
        }
    };
    // A crashed run: its owner's id is now taken by a later process (this one, started at another time).
    // The stranger's leader started after the recorded one: the id was free and taken again.
    record(crashedMark, QByteArray::number(::getpid()) + " 1", {leftoverLeader, strangerLeader}, 1);
    // A run still going (this very process) keeps its sessions.
    record(livingMark,
           QByteArray::number(::getpid()) + " " + QByteArray::number(*ChildSessions::startTime(::getpid())),
           {livingLeader});

    EXPECT_EQ(sessions.recordIn(folder.path()).value_or(-1), 2); // the shell and its sleep
    EXPECT_TRUE(eventually([&] { return processesWith("sleep " + leftover) == 0; }, 10s));
    EXPECT_EQ(processesWith("sleep " + stranger), 1);
    EXPECT_EQ(processesWith("sleep " + living), 1);
    EXPECT_FALSE(QFile::exists(folder.filePath("children-" + QString::fromLatin1(crashedMark))));
    EXPECT_TRUE(QFile::exists(folder.filePath("children-" + QString::fromLatin1(livingMark))));

    // This run's own record lists the sessions it holds, and lets them go as they end.
    const QString own = folder.filePath("children-" + QString::fromLatin1(runsMark(sessions)));
    // A child is on the record before it runs anything.
    const auto recorded = ChildProcess::run(sessions, "/bin/sh", {"-c", "grep -c \"^session $$ \" \"$0\" >&2", own});
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->errorOutput.trimmed(), "1");
    {
        Action action(sessions, "m=" + leftover + "; sleep $m");
        ASSERT_TRUE(eventually([&] {
            QFile file(own);
            return file.open(QIODevice::ReadOnly) && file.readAll().contains("\nsession ");
        }, 10s));
        action.cancel();
        EXPECT_TRUE(action.ending());
    }
    // What the cancelled shell started is ended in the background, and its session let go then.
    EXPECT_TRUE(eventually([&] {
        QFile file(own);
        return file.open(QIODevice::ReadOnly) && !file.readAll().contains("session");
    }, 10s));
    (void)sessions.recordIn({});

    ChildSessions::signalSession(pid_t(strangerLeader), SIGKILL);
    ChildSessions::signalSession(pid_t(livingLeader), SIGKILL);
}

TEST_F(ChildSessionsTest, TheLeftoversOfARunKilledButNotYetReapedAreEndedAtTheNextStart)
{
    QTemporaryDir folder;
    EarlierRun run;
    ASSERT_TRUE(run.started());
    const QString leftover = uniqueSleepSeconds();
    const qint64 leader = startInSession(leftover, false, {});
    ASSERT_GT(leader, 1);
    run.writeRecord(folder.filePath("children-0123456789abcdef0123456789abcdef"), {leader});
    // Its parent has yet to reap it: its id and start time still read as a process.
    ASSERT_TRUE(run.kill());

    EXPECT_EQ(sessions.recordIn(folder.path()).value_or(-1), 2); // the shell and its sleep
    EXPECT_TRUE(eventually([&] { return processesWith("sleep " + leftover) == 0; }, 10s));
    EXPECT_EQ(recordsIn(folder.path()), QStringList{"children-" + QString::fromLatin1(runsMark(sessions))});
    (void)sessions.recordIn({});
    ChildSessions::signalSession(pid_t(leader), SIGKILL);
}

TEST_F(ChildSessionsTest, TheLeftoversOfARunStillGoingAtTheStartAreEndedOnceItIsOver)
{
    QTemporaryDir folder;
    EarlierRun run;
    ASSERT_TRUE(run.started());
    const QString leftover = uniqueSleepSeconds();
    const qint64 leader = startInSession(leftover, false, {});
    ASSERT_GT(leader, 1);
    const QString record = folder.filePath("children-0123456789abcdef0123456789abcdef");
    run.writeRecord(record, {leader});

    // Still going: what it runs is its own.
    EXPECT_EQ(sessions.recordIn(folder.path()).value_or(-1), 0);
    EXPECT_EQ(processesWith("sleep " + leftover), 1);
    EXPECT_TRUE(QFile::exists(record));
    // It ends later, with this run going on and no other start.
    ASSERT_TRUE(run.kill());
    EXPECT_TRUE(eventually([&] { return processesWith("sleep " + leftover) == 0; }, 20s));
    EXPECT_TRUE(eventually([&] { return !QFile::exists(record); }, 10s));
    (void)sessions.recordIn({});
    ChildSessions::signalSession(pid_t(leader), SIGKILL);
}

TEST_F(ChildSessionsTest, AtQuitNothingOfThisRunOrOfAnEndedEarlierOneIsLeftAndThisRunsRecordGoes)
{
    QTemporaryDir folder;
    ASSERT_TRUE(QDir(folder.path()).mkpath("records"));
    const QString records = folder.filePath("records");
    EarlierRun run;
    ASSERT_TRUE(run.started());
    const QString leftover = uniqueSleepSeconds();
    const qint64 leader = startInSession(leftover, false, {});
    ASSERT_GT(leader, 1);
    run.writeRecord(records + "/children-0123456789abcdef0123456789abcdef", {leader});
    ASSERT_EQ(sessions.recordIn(records).value_or(-1), 0);
    const QString own = uniqueSleepSeconds();
    Action action(sessions, "m=" + own + "; sleep $m & wait");
    ASSERT_TRUE(eventually([&] { return processesWith("sleep " + own) == 1; }, 10s));
    ASSERT_TRUE(run.kill());
    // A link put at the folder's path since is never followed: the record goes from
    // the folder it was written in.
    ASSERT_TRUE(QDir(folder.path()).rename("records", "moved"));
    ASSERT_TRUE(QDir(folder.path()).mkpath("elsewhere"));
    const QString ownRecord = "children-" + QString::fromLatin1(runsMark(sessions));
    writeFile(folder.filePath("elsewhere/" + ownRecord), "kept");
    ASSERT_EQ(::symlink("elsewhere", QFile::encodeName(records).constData()), 0);

    sessions.endAll(2s);
    EXPECT_TRUE(eventually([&] { return processesWith("sleep " + own) == 0; }, 10s));
    EXPECT_TRUE(eventually([&] { return processesWith("sleep " + leftover) == 0; }, 10s));
    EXPECT_EQ(recordsIn(folder.filePath("moved")), QStringList{});
    EXPECT_EQ(recordsIn(folder.filePath("elsewhere")), QStringList{ownRecord});
    ChildSessions::signalSession(pid_t(leader), SIGKILL);
}

TEST_F(ChildSessionsTest, ARecordFarLargerThanAnyRunWritesIsReadOnlyToItsHead)
{
    QTemporaryDir folder;
    EarlierRun run;
    ASSERT_TRUE(run.started());
    const QString leftover = uniqueSleepSeconds();
    const qint64 leader = startInSession(leftover, false, {});
    ASSERT_GT(leader, 1);
    const QString record = folder.filePath("children-0123456789abcdef0123456789abcdef");
    run.writeRecord(record, {leader});
    // Then sessions no run holds at once, 16 MB of them.
    {
        QFile file(record);
        ASSERT_TRUE(file.open(QIODevice::Append));
        const QByteArray line = "session 4194000 1\n";
        file.write(line.repeated(16 * 1024 * 1024 / line.size()));
    }
    ASSERT_TRUE(run.kill());

    const ThreadCounts before = ThreadCounts::now();
    EXPECT_EQ(sessions.recordIn(folder.path()).value_or(-1), 2); // the shell and its sleep
    const ThreadCounts look = ThreadCounts::now() - before;
    EXPECT_TRUE(eventually([&] { return processesWith("sleep " + leftover) == 0; }, 10s));
    EXPECT_FALSE(QFile::exists(record));
    if (look.known) {
        EXPECT_LT(look.bytesRead, 4 * 1024 * 1024);
    }
    (void)sessions.recordIn({});
    ChildSessions::signalSession(pid_t(leader), SIGKILL);
}

TEST_F(ChildSessionsTest, ALookReadsOnlyTheLatestRecordsAndLeavesTheRestForTheNext)
{
    QTemporaryDir folder;
    // Records of ended runs (this process, started at another time) that held
    // nothing, each a minute older than the one before.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QStringList oldest;
    for (int i = 0; i < 40; ++i) {
        const QString name = QStringLiteral("children-%1").arg(i, 32, 16, QLatin1Char('0'));
        writeFile(folder.filePath(name), "owner " + QByteArray::number(::getpid()) + " 1\n");
        const timespec times[2] = {{now - 60 * (i + 1), 0}, {now - 60 * (i + 1), 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(folder.filePath(name)).constData(), times, 0), 0);
        if (i >= 16)
            oldest.append(name);
    }

    ASSERT_TRUE(sessions.keepRecordIn(folder.path()));
    ASSERT_EQ(sessions.endLeftoversIn(folder.path()).value_or(-1), 0);
    const QString own = "children-" + QString::fromLatin1(runsMark(sessions));
    const auto sorted = [](QStringList names) {
        names.sort();
        return names;
    };
    EXPECT_EQ(recordsIn(folder.path()), sorted(QStringList(oldest) << own));
    ASSERT_EQ(sessions.endLeftoversIn(folder.path()).value_or(-1), 0);
    EXPECT_EQ(recordsIn(folder.path()), sorted(oldest.mid(16) << own));
    (void)sessions.recordIn({});
}

TEST_F(ChildSessionsTest, LeftoversAreEndedOnAThreadOfTheirOwnWhileTheRunRecordsAtOnce)
{
    QTemporaryDir folder;
    EarlierRun run;
    ASSERT_TRUE(run.started());
    const QString leftover = uniqueSleepSeconds();
    const qint64 leader = startInSession(leftover, false, {});
    ASSERT_GT(leader, 1);
    const QString record = folder.filePath("children-0123456789abcdef0123456789abcdef");
    run.writeRecord(record, {leader});
    ASSERT_TRUE(run.kill());

    ASSERT_TRUE(sessions.keepRecordIn(folder.path()));
    const QString own = "children-" + QString::fromLatin1(runsMark(sessions));
    EXPECT_TRUE(QFile::exists(folder.filePath(own)));
    std::atomic<int> ended = -1;
    std::atomic<bool> elsewhere = false;
    const std::thread::id caller = std::this_thread::get_id();
    sessions.endLeftoversLater({folder.path(), folder.filePath("missing")}, [&](int count) {
        elsewhere = std::this_thread::get_id() != caller;
        ended = count;
    });
    EXPECT_TRUE(eventually([&] { return ended == 2; }, 10s)); // the shell and its sleep
    EXPECT_TRUE(elsewhere);
    EXPECT_TRUE(eventually([&] { return processesWith("sleep " + leftover) == 0; }, 10s));
    EXPECT_EQ(recordsIn(folder.path()), QStringList{own});
    EXPECT_FALSE(QFileInfo::exists(folder.filePath("missing")));
    (void)sessions.recordIn({});
    ChildSessions::signalSession(pid_t(leader), SIGKILL);
}

TEST_F(ChildSessionsTest, ARecordsFolderThatIsALinkIsNeitherReadNorWritten)
{
    QTemporaryDir folder;
    ASSERT_TRUE(QDir(folder.path()).mkpath("elsewhere"));
    const QString link = folder.filePath("records");
    ASSERT_EQ(::symlink("elsewhere", QFile::encodeName(link).constData()), 0);
    // A record there would have this run end what it lists.
    EarlierRun run;
    ASSERT_TRUE(run.started());
    const QString listed = uniqueSleepSeconds();
    const qint64 leader = startInSession(listed, false, {});
    ASSERT_GT(leader, 1);
    run.writeRecord(folder.filePath("elsewhere/children-0123456789abcdef0123456789abcdef"), {leader});
    ASSERT_TRUE(run.kill());

    const auto ended = sessions.endLeftoversIn(link);
    ASSERT_FALSE(ended);
    EXPECT_TRUE(ended.error().contains("symbolic link"));
    const auto recorded = sessions.recordIn(link);
    ASSERT_FALSE(recorded);
    EXPECT_TRUE(recorded.error().contains("symbolic link"));
    EXPECT_EQ(processesWith("sleep " + listed), 1);
    EXPECT_EQ(recordsIn(folder.filePath("elsewhere")), QStringList{"children-0123456789abcdef0123456789abcdef"});
    ChildSessions::signalSession(pid_t(leader), SIGKILL);
}

TEST_F(ChildSessionsTest, ChildrenStartedFromManyThreadsAtOnceAllRun)
{
    // Two children forked at the same moment once each held the other's go-ahead,
    // and both waited for ever. A start stuck so shows as a long stretch in which no
    // child ends while others have yet to run; a slow machine only spaces them out.
    constexpr int threads = 8;
    constexpr int runsEach = 25;
    constexpr auto stuckAfter = 60s;
    std::atomic<int> ended = 0;
    std::vector<std::jthread> starters;
    for (int t = 0; t < threads; ++t) {
        starters.emplace_back([&] {
            for (int run = 0; run < runsEach; ++run) {
                if (const auto ending = ChildProcess::run(sessions, "/bin/sh", {"-c", "exit 0"}); ending && ending->how == ChildProcess::Ending::How::exited && ending->code == 0)
                    ++ended;
            }
        });
    }
    for (int seen = 0; seen < threads * runsEach; seen = ended) {
        if (eventually([&] { return ended > seen; }, stuckAfter))
            continue;
        ADD_FAILURE() << "after " << seen << " of " << threads * runsEach << " children, none ended for "
                      << stuckAfter.count() << " s: a start is stuck";
        // The children that never ran are copies of this process, holding its output
        // and its threads for ever: end them, then the test.
        for (const QString &entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile stat("/proc/" + entry + "/stat");
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray state = stat.readAll();
            if (state.mid(state.lastIndexOf(')') + 2).split(' ').value(1).toInt() == ::getpid())
                ::kill(entry.toInt(), SIGKILL);
        }
        std::fflush(stdout);
        std::_Exit(1);
    }
}

TEST_F(ChildSessionsTest, WithoutAUserSystemdNoScopeIsMadeAndChildrenRunAsBefore)
{
    vorlune::test::PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    const ScopesInUse inUse(sessions);
    // A bus where no systemd answers, and no bus at all.
    for (const QString &address : {bus.address(), QStringLiteral("unix:path=/nonexistent/vorlune-bus")}) {
        SCOPED_TRACE(address.toStdString());
        auto scopes = scopesOn(address);
        EXPECT_FALSE(scopes->available());
        EXPECT_EQ(scopes->place(::getpid(), "test"), std::nullopt);
        EXPECT_TRUE(scopes->processes("app-vorlune-test-1.scope").isEmpty());
        sessions.useScopes(scopes);
        const auto ending = ChildProcess::run(sessions, "/bin/sh", {"-c", "exit 3"});
        ASSERT_TRUE(ending);
        EXPECT_EQ(ending->code, 3);
    }
}

TEST_F(ChildSessionsTest, WithAUserSystemdEachChildIsInAScopeOfItsOwnBeforeItRuns)
{
    vorlune::test::PrivateBus bus;
    vorlune::test::FakeUserSystemd systemd(bus.address());
    ASSERT_TRUE(systemd.startService());
    QTemporaryDir folder;
    const ScopesInUse inUse(sessions);
    sessions.useScopes(scopesOn(bus.address()));
    ASSERT_TRUE(sessions.recordIn(folder.path()));
    const QString own = folder.filePath("children-" + QString::fromLatin1(runsMark(sessions)));

    pid_t child = 0;
    const auto ending = ChildProcess::run(sessions, "/bin/sh", {"-c", "grep -c \"^scope $$ app-vorlune-\" \"$0\" >&2", own}, {},
                                          [&](pid_t pid) { child = pid; });
    ASSERT_TRUE(ending);
    // The scope was on the record when the child looked.
    EXPECT_EQ(ending->errorOutput.trimmed(), "1");
    const auto scopes = systemd.scopes();
    ASSERT_EQ(scopes.size(), 1);
    EXPECT_TRUE(scopes.cbegin().key().startsWith("app-vorlune-" + QString::fromLatin1(runsMark(sessions))));
    EXPECT_EQ(scopes.cbegin().value(), QList<uint>{uint(child)});
    // Once the child has ended, its scope is let go with its session.
    QFile record(own);
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    EXPECT_FALSE(record.readAll().contains("scope"));
}

TEST_F(ChildSessionsTest, AfterACrashTheScopeFindsTheChildsSessionEvenUnderAStrangersLeaderId)
{
    vorlune::test::PrivateBus bus;
    vorlune::test::FakeUserSystemd systemd(bus.address());
    ASSERT_TRUE(systemd.startService());
    auto scopes = scopesOn(bus.address());
    QTemporaryDir folder;
    ScopesInUse inUse(sessions);
    const QByteArray crashedMark = "00112233445566778899aabbccddeeff";
    const QString leftover = uniqueSleepSeconds();
    const QString ownSession = uniqueSleepSeconds();
    const qint64 leader = startInSession(leftover, false, crashedMark);
    const qint64 userLeader = startInSession(ownSession, false, crashedMark);
    inUse.sessions = {leader, userLeader};
    ASSERT_GT(leader, 1);
    ASSERT_GT(userLeader, 1);
    // The crashed run put its child in a scope; a program started there then
    // started a session of its own, which leaves it to the user.
    const auto unit = scopes->place(pid_t(leader), QString::fromLatin1(crashedMark));
    ASSERT_TRUE(unit);
    for (const int pid : processIdsWith("sleep " + ownSession))
        systemd.addMember(*unit, uint(pid));
    // The leader's recorded start time is not its own: by the sessions alone, its
    // id went to a stranger and nothing would be ended.
    QFile record(folder.filePath("children-" + QString::fromLatin1(crashedMark)));
    ASSERT_TRUE(record.open(QIODevice::WriteOnly));
    record.write("owner " + QByteArray::number(::getpid()) + " 1\n");
    record.write("session " + QByteArray::number(leader) + " 1\n");
    record.write("scope " + QByteArray::number(leader) + " " + unit->toLatin1() + "\n");
    record.close();

    sessions.useScopes(scopes);
    const qsizetype asked = systemd.listed().size();
    EXPECT_EQ(sessions.recordIn(folder.path()).value_or(-1), 2); // the shell and its sleep
    EXPECT_TRUE(eventually([&] { return processesWith("sleep " + leftover) == 0; }, 10s));
    EXPECT_EQ(processesWith("sleep " + ownSession), 1);
    EXPECT_EQ(systemd.listed().mid(asked), QStringList{*unit});
}

TEST_F(ChildSessionsTest, ChildrenCarryThisRunsMarkAndOrphansAreReaped)
{
    const QString marker = uniqueSleepSeconds();
    // The shell ends at once; its background sleep is handed to this program.
    const auto ending = ChildProcess::run(sessions, "/bin/sh", {"-c", "(sleep 1; echo \"$VORLUNE_CHILD_OF\" >&2) & exit 0"});
    ASSERT_TRUE(ending);
    EXPECT_TRUE(ending->succeeded());
    // Its end leaves no zombie behind.
    EXPECT_TRUE(eventually([&] {
        QDir tasks("/proc/self/task");
        for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile children("/proc/self/task/" + task + "/children");
            if (children.open(QIODevice::ReadOnly) && !children.readAll().trimmed().isEmpty())
                return false;
        }
        return true;
    }, 10s));
    const auto marked = ChildProcess::run(sessions, "/bin/sh", {"-c", "echo \"$VORLUNE_CHILD_OF\" >&2; exit 1"});
    ASSERT_TRUE(marked);
    EXPECT_EQ(marked->errorOutput.trimmed(), runsMark(sessions));
}

TEST_F(ChildSessionsTest, OutputWithoutEndIsReadInPausesAndNeverSpunOn)
{
    // A script floods its standard output, which goes nowhere, and its error
    // output, which is read in rounds of at most 1 MiB with a pause after each: no
    // more than 256 MiB a second. What the reading thread did is checked as the
    // kernel counted it, not by what it cost.
    QTemporaryDir folder;
    const QString written = folder.filePath("written");
    ThreadCounts launched;
    const auto ending = ChildProcess::run(
        sessions, "/bin/sh", {"-c", "timeout 3 yes & " + floodInto(">&2", "$0") + "; wait; echo end >&2; exit 1", written},
        {}, [&](pid_t) { launched = ThreadCounts::now(); });
    const ThreadCounts reader = ThreadCounts::now() - launched;
    ASSERT_TRUE(ending);
    EXPECT_TRUE(ending->errorOutputCut);
    EXPECT_TRUE(ending->errorOutput.endsWith("end\n"));
    const Flood flood = Flood::reportedIn(written);
    ASSERT_GT(flood.seconds, 0);
    // What fills the pipe and the first read come before any pause.
    constexpr double pace = 256.0 * 1024 * 1024;
    EXPECT_LE(flood.bytes, pace * flood.seconds * 1.05 + 4 * 1024 * 1024)
        << flood.bytes / flood.seconds / 1024 / 1024 << " MiB/s";

    ASSERT_TRUE(reader.known) << "the kernel keeps no counts of a thread's reads here";
    // The error output was read whole, and not a byte of the standard output.
    constexpr qint64 mebibyte = 1024 * 1024;
    EXPECT_GE(double(reader.bytesRead), flood.bytes);
    EXPECT_LE(double(reader.bytesRead), flood.bytes + mebibyte);
    // It slept after its rounds, each of at most a mebibyte and a read's 64 KiB.
    // Half of them is the bound: a busy machine that holds the reader up past a
    // pause leaves nothing to sleep through; a reader that spun through its pauses
    // sleeps hardly at all.
    const qint64 rounds = reader.bytesRead / (mebibyte + 64 * 1024);
    EXPECT_GE(reader.sleeps, rounds / 2) << reader.bytesRead << " bytes read";
    // And it read no more than a round at each wake: seventeen reads of its 64 KiB
    // at most, twice that where a read found less. A reader that spun on its pipe
    // reads thousands of times for each sleep.
    EXPECT_LE(reader.reads, 34 * (reader.sleeps + 1)) << reader.sleeps << " sleeps";
}
