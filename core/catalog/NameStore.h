#pragma once

#include "core/catalog/NameStoreError.h"
#include "core/catalog/NameStoreFile.h"
#include "core/common/Clock.h"
#include "core/common/StoredFile.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace vorlune {

// The single owner of "desktops.json": the content in memory under one lock,
// read once at construction, written whole and atomically after changes.
//
// Code that works on the content under the lock gets a NameStore::Locked and
// uses only it; the lock is recursive as well, so no path can block on itself.
// Writes are ordered: a copy taken earlier never lands on disk after a later one.
class NameStore {
public:
    static constexpr std::chrono::milliseconds defaultDebounce{250};
    static constexpr qint64 linkMemberGraceSeconds = 5;

    // The content with the lock held, and the operations that need it held.
    class Locked {
    public:
        NameStoreFile &file() { return m_store.m_file; }
        const NameStoreFile &file() const { return m_store.m_file; }

        void scheduleSave();
        // Each changes an existing record only; a key without one is left alone.
        void setName(const QString &name, const QString &key);
        void setAliases(const QStringList &aliases, const QString &key);
        void setIcon(const std::optional<QString> &icon, const QString &key);
        void setColor(const std::optional<QString> &color, const QString &key);
        void updateRecord(const QString &key, const std::function<void(DesktopRecord &)> &change);
        // Empty members remove the group and its shared record.
        void setLink(const QString &id, const QMap<QString, QString> &members);
        void pruneLinks(const QSet<QString> &liveKeys, const QSet<QString> &liveDisplays, const QDateTime &now);
        void reattach(const QString &from, const QString &to, const QString &displayUuid);
        void updateLastSeen(const QHash<QString, LastSeen> &seen);
        void setOrder(const QStringList &keys, const QString &displayUuid,
                      const std::optional<QSet<QString>> &keeping = std::nullopt);

    private:
        friend class NameStore;
        explicit Locked(NameStore &store) : m_store(store) {}
        Locked(const Locked &) = delete;
        Locked &operator=(const Locked &) = delete;

        NameStore &m_store;
    };

    struct Options {
        std::chrono::milliseconds debounce = defaultDebounce;
        std::shared_ptr<Clock> clock;   // none: the system clock
    };

    explicit NameStore(QString path);
    NameStore(QString path, Options options);
    // Stops the writer; a pending debounced write is dropped (the owner calls saveNow() first).
    // The debounce waits on the clock's scheduled calls, so changes come from its (main) thread.
    ~NameStore();
    NameStore(const NameStore &) = delete;
    NameStore &operator=(const NameStore &) = delete;

    // $XDG_DATA_HOME/Vorlune/desktops.json.
    static QString defaultPath();

    const QString &path() const { return m_path; }
    // Where this run set a damaged file aside, so the application can tell the user.
    const std::optional<QString> &recoveredFromCorruptFile() const { return m_recoveredFromCorruptFile; }
    // Set when the file exists but could not be read or moved aside: nothing is written.
    const std::optional<NameStoreError> &loadError() const { return m_loadError; }
    // Either of the two above, as the user is told of it.
    const std::optional<storedfile::Problem> &startupProblem() const { return m_problem; }

    template <typename F>
    decltype(auto) withLock(F &&work)
    {
        std::lock_guard guard(m_mutex);
        Locked locked(*this);
        return std::forward<F>(work)(locked);
    }

    // A debounced write is scheduled and has not started.
    bool hasPendingSave();
    // Cancels the pending write and writes at once, on the calling thread.
    std::expected<void, NameStoreError> saveNow();

    NameStoreFile file();
    QMap<QString, DesktopRecord> desktops();
    std::optional<DesktopRecord> recordForKey(const QString &key);
    LinkGroups links();
    QStringList orderForDisplay(const QString &displayUuid);
    void setRecord(const DesktopRecord &record, const QString &key);
    std::optional<DesktopRecord> removeRecordForKey(const QString &key);
    void setOrder(const QStringList &keys, const QString &displayUuid,
                  const std::optional<QSet<QString>> &keeping = std::nullopt);
    void updateRecord(const QString &key, const std::function<void(DesktopRecord &)> &change);
    void setLink(const QString &id, const QMap<QString, QString> &members);
    void pruneLinks(const QSet<QString> &liveKeys, const QSet<QString> &liveDisplays, const QDateTime &now);
    void reattach(const QString &from, const QString &to, const QString &displayUuid);
    void updateLastSeen(const QHash<QString, LastSeen> &seen);

    // Called after every write, on the thread that wrote: `reason` is empty when it was written.
    std::function<void(const QString &path, const QString &reason)> onWritten;

private:
    void load();
    void requestDebouncedSave();
    void cancelDebouncedSave();
    void runWriter();
    std::expected<void, NameStoreError> write(const NameStoreFile &copy, quint64 generation);
    QDateTime now() const;
    Clock &clock() const;

    const QString m_path;
    const Options m_options;
    std::optional<QString> m_recoveredFromCorruptFile;
    std::optional<NameStoreError> m_loadError;
    std::optional<storedfile::Problem> m_problem;

    std::recursive_mutex m_mutex;   // guards m_file, m_missingSince and m_copyGeneration
    NameStoreFile m_file;
    QHash<QString, QDateTime> m_missingSince;
    quint64 m_copyGeneration = 0;

    std::mutex m_writeMutex;   // one write at a time, never an older one after a newer one
    quint64 m_writtenGeneration = 0;

    std::mutex m_queueMutex;   // guards the writer's schedule
    std::condition_variable m_queueChanged;
    bool m_pending = false;       // a debounced write is asked for
    bool m_due = false;           // and its wait is over
    quint64 m_requestSerial = 0;  // the latest request; an older wait that ends does nothing
    bool m_stopping = false;
    // The wait of the latest request, on the clock; touched by the thread that changes the store.
    std::unique_ptr<ScheduledCall> m_debounce;
    std::thread m_writer;
};

} // namespace vorlune
