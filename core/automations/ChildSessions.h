#pragma once

#include "core/common/StoredFile.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/types.h>
#include <thread>

namespace vorlune {

class ChildReaper;
class ChildScopes;

// The sessions the program's children run in. Each child starts a session of
// its own, and everything it starts stays in that session unless it starts a
// session of its own in turn (setsid), which leaves it to the user. Nothing in a
// held session outlives the action that started it, the program's quit or, with
// the program's next start, a crash of the program.
//
// A session is told apart by its leader, the child, whose id stays reserved
// while any member lives; leftovers of a crash are told apart by the session
// and the leader's start time, both recorded before the child runs anything, so
// a stranger that reuses an id is never signalled and a child that clears its
// environment is still found. Where the user's systemd offers it, each child is
// also held in a scope of its own (ChildScopes), whose members in the child's
// session are ended after a crash even once the leader's id went to a stranger.
//
// The program has one, built by its start-up and handed to whatever starts
// children (ChildProcess::run); a test builds its own.
class ChildSessions {
public:
    ChildSessions();
    // Ends the reaper first: sessions it was still terminating get SIGKILL.
    ~ChildSessions();
    ChildSessions(const ChildSessions &) = delete;
    ChildSessions &operator=(const ChildSessions &) = delete;

    // The variable every child of this program finds in its environment, "NAME=<this run's mark>".
    QByteArray environmentEntry() const;
    static constexpr const char *environmentName = "VORLUNE_CHILD_OF";

    // Makes the program the parent of descendants orphaned in its sessions
    // (a subreaper), so none escapes to the system while the program runs. Once.
    void hold();

    // Puts each recorded child in a scope of its own from now on, when `scopes`
    // finds a user systemd; null stops it.
    void useScopes(std::shared_ptr<ChildScopes> scopes);

    // Records held sessions in `folder` from now on, and first ends the
    // sessions recorded there by runs of the program that have ended since
    // (crashed). Returns how many processes were ended. The folder is made when
    // missing; a link or anything but a folder of the user's at its path is
    // refused, and nothing is recorded. An empty folder stops recording.
    std::expected<int, storedfile::Failure> recordIn(const QString &folder);

    // Records held sessions in `folder` from now on, as recordIn() does, but ends
    // nothing: what ended runs recorded there is left to endLeftoversLater().
    std::expected<void, storedfile::Failure> keepRecordIn(const QString &folder);

    // Ends what runs that have ended recorded in `folder` and left running, as
    // recordIn() does, where this run records nothing (where an earlier run may
    // have recorded). A folder refused as recordIn() refuses it is not read.
    std::expected<int, storedfile::Failure> endLeftoversIn(const QString &folder);

    // Does endLeftoversIn() for each folder in turn on a thread of its own, the
    // disk and the process table being slow at times, and then calls `done` there
    // with how many processes were ended. The sessions wait for it when they end.
    void endLeftoversLater(QStringList folders, std::function<void(int)> done);

    // Ends what runs that were still going when their folder was looked in, and
    // have ended since, left running. Returns how many processes were ended.
    // The reaper asks now and then.
    int endLeftoversOfRunsEndedSince();

    // Held while a child is being started: until it is known as a leader, no
    // zombie is reaped as an orphan.
    class Spawning {
    public:
        explicit Spawning(ChildSessions &sessions) : m_sessions(sessions) { ++m_sessions.m_spawning; }
        ~Spawning() { --m_sessions.m_spawning; }
        Spawning(const Spawning &) = delete;
        Spawning &operator=(const Spawning &) = delete;

    private:
        ChildSessions &m_sessions;
    };

    // A child of the program, a session leader, started or was reaped; `recorded`
    // ones are ended after a crash. Leaders are never reaped as orphans.
    void started(pid_t leader, bool recorded);
    void ended(pid_t leader);
    bool isLeader(pid_t pid);

    // Sends the signal to every process of the session; returns how many it reached.
    static int signalSession(pid_t leader, int signal);
    // Whether a process other than the leader (and other than a zombie) is in the session.
    static bool sessionHasOtherMembers(pid_t leader);

    // For the program's quit: SIGTERM to every recorded session, SIGKILL after
    // `grace` to what is left. Blocks up to `grace`. Then ends what runs that have
    // ended since left in the folders looked in, and removes this run's record.
    void endAll(std::chrono::milliseconds grace);

    // Reaps zombies handed to the program as subreaper that are no leader of its own.
    void reapOrphans();

    // The thread that reaps what no caller waits for, started on first use.
    ChildReaper &reaper();

    // A process's start time in clock ticks since boot; absent when it is gone.
    static std::optional<quint64> startTime(pid_t pid);

private:
    // A folder looked in for records, held open: what is read, written or removed
    // there goes through the folder as opened, never through a link put at its path since.
    struct RecordFolder {
        QString path;
        int fd = -1;
    };
    // A run whose record was found while it was still going.
    struct RunningRun {
        int folderFd;
        pid_t owner;
        quint64 startTime;
    };

    std::expected<int, storedfile::Failure> openFolder(const QString &folder, bool create);
    // Opens the folder and writes this run's record there; -1 for an empty folder,
    // which stops recording.
    std::expected<int, storedfile::Failure> startRecording(const QString &folder);
    int endLeftovers(int folderFd);
    void writeRecord();

    // One look at the records at a time; taken before m_mutex, never after.
    std::mutex m_lookMutex;
    QList<RecordFolder> m_folders;
    QList<RunningRun> m_running;

    std::mutex m_mutex;
    QByteArray m_mark;
    int m_recordFolder = -1;
    QString m_recordPath;
    QHash<pid_t, quint64> m_recorded; // leader → start time
    QHash<pid_t, QString> m_scopeOf;  // recorded leader → its scope's unit
    std::shared_ptr<ChildScopes> m_scopes;
    QSet<pid_t> m_leaders;
    bool m_held = false;
    std::atomic<int> m_spawning = 0;
    std::once_flag m_reaperStarted;
    std::jthread m_look;
    // Last: it calls back into the sessions until it has ended.
    std::unique_ptr<ChildReaper> m_reaper;
};

} // namespace vorlune
