#pragma once

#include "core/common/StoredFile.h"
#include "core/tracking/NoteFileError.h"
#include "core/tracking/NoteMeta.h"
#include "core/common/Clock.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <deque>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace vorlune {

// One rich-text note per desktop and its placement record, as two items named after the
// desktop key in one folder. Holds no cache: every call reads or writes the disk at once,
// but for the saves handed to its own thread.
//
// A note's text is the item "<encoded key>.rtfd": a folder holding one HTML document, the
// note's rich text with its images inlined. The store keeps that text byte for byte and
// replaces the document whole on every save, never with one larger than it reads.
//
// Each note file is kept as safely as every other stored file: written through a
// temporary next to it, a damaged one set aside as "<name>.corrupt-<time>", one that
// cannot be read (too large, a link, a pipe, a device) left as it is and never
// written over; the notes folder and a note's folder are never used through a link.
class NotesStore {
public:
    static inline const QString documentName = QStringLiteral("index.html");
    // A note's text with its images inlined; a larger one is not read.
    static constexpr qint64 contentSizeLimit = 64 * 1024 * 1024;

    // $XDG_DATA_HOME/Vorlune/Notes
    static QString defaultDirectory();

    // Creates the folder when it is missing and removes what saves cut short by a
    // crash left in it.
    explicit NotesStore(QString directory, std::shared_ptr<Clock> clock = nullptr);
    // Writes what was handed over first.
    ~NotesStore();
    NotesStore(const NotesStore &) = delete;
    NotesStore &operator=(const NotesStore &) = delete;

    const QString &directory() const { return m_directory; }
    // Set when the folder could not be created or takes no new item, for the user to be told.
    const std::optional<storedfile::Problem> &startupProblem() const { return m_problem; }
    // Whether the folder is one that is never used (a link, not a folder, another user's):
    // no note in it is read, written or removed.
    bool refusesFolder() const { return !folderInTheWay().isEmpty(); }

    // The key percent-encoded down to letters, marks and digits, so that no key ever names
    // another path; every other character becomes "%XX" per UTF-8 byte.
    static QString fileBase(const QString &key);
    // The key of a file-name stem; nothing when the stem does not decode.
    static std::optional<QString> keyFromFileBase(const QString &base);

    QString contentUrl(const QString &key) const;
    // The note's text file inside its folder: "<encoded key>.rtfd/index.html".
    QString documentUrl(const QString &key) const;
    QString metaUrl(const QString &key) const;

    bool hasNote(const QString &key) const;
    // The keys that have a text item, in the folder's listing order.
    QStringList keysWithNotes() const;

    // The stored HTML, or an empty text when there is none or it cannot be read.
    QString loadContent(const QString &key);

    // The same read in three steps, so that a long note's file is read and decoded off
    // the main thread while what is told and kept aside stays on it.
    struct ContentFile {
        QString path;
        // As found before reading: 0 when there is no file.
        qint64 size = 0;
        QDateTime now;
    };
    // What reading a note's file found: its text, or why there is none.
    struct ContentRead {
        QString path;
        std::expected<QString, storedfile::Failure> text;
        // Whether the file is damaged, to be kept aside; otherwise it is left as it is.
        bool damaged = false;
    };
    // The note's text file once the folders around it are found usable; nothing when the
    // note has no text to read. What is in the way is told.
    std::optional<ContentFile> contentFile(const QString &key);
    // Reads and decodes the file; on any thread.
    static ContentRead readContentFile(const ContentFile &file);
    // The text read, after telling of a file that could not be read and keeping a damaged
    // one aside: an empty text then.
    QString takeContent(ContentRead read);
    // On failure the previous note stays whole; the error names the text file. A text
    // larger than the store reads back is not written: the user is told it is too large.
    std::expected<void, NoteFileError> saveContent(const QString &html, const QString &key);
    // The same save, written on a thread of the store's own, so a long note is written
    // while the program goes on; writes are made in the order they are handed over.
    // `done` is told on that thread whether the text was written.
    void saveContentInBackground(QString html, const QString &key, std::function<void(bool written)> done);
    // Waits until every text handed over is written; for the application's end.
    void finishWrites();
    // Keeps the note's text as the editor made it after the user's last change, for
    // writeKept(): the text next handed over to be saved takes its place. None when the
    // text shown is the one handed over last.
    void keep(const QString &key, std::optional<QString> html);
    // Writes every text kept and not handed over since, after what was handed over,
    // and waits for the writes; on any thread, for an end whose main thread is held.
    void writeKept();
    // The note's text could be shown only otherwise than it is stored, for `reason`,
    // as `shownAs`: its file is set aside as a damaged one is, and the user told, so
    // that what is shown can be saved in its place. False when it stays in place.
    bool setAsideContent(const QString &key, const storedfile::Failure &reason, const QString &shownAs);

    // The stored placement, or the default placement when none can be read.
    NoteMeta loadMeta(const QString &key);
    // Stamps the record with the time of the save.
    std::expected<void, NoteFileError> saveMeta(const NoteMeta &meta, const QString &key);

    // Removes both items of the key; missing ones are fine.
    void deleteKey(const QString &key);
    // Files the note of `fromKey` under `toKey`, when `toKey` has none: nothing is
    // ever overwritten. True when a note moved.
    bool moveKey(const QString &fromKey, const QString &toKey);

    // Told after each write of an item: `reason` is empty when it was written. A write
    // that the folder refuses is told with the folder's path, unless the start told of it.
    std::function<void(const QString &path, const QString &reason)> onWritten;
    // Told once for each note file found damaged, and set aside, or found unusable and
    // left as it is: the alert's two texts.
    std::function<void(const QString &title, const QString &detail)> onProblem;

private:
    // Which of a note's items a problem concerns, for the texts told.
    enum class Item { text, placement };

    void removeLeftovers();
    // The note's text file, when it may be written.
    std::expected<QString, NoteFileError> writableDocument(const QString &key);
    std::expected<void, NoteFileError> notWritable(const NoteFileError &error, const QString &key);
    // Writes the text, unless it is larger than a note may be; on the writer's thread too.
    std::expected<void, NoteFileError> writeDocument(const QString &document, const QString &html) const;
    void runWriter();
    std::expected<void, NoteFileError> told(std::expected<void, NoteFileError> outcome, const QString &path) const;
    std::expected<void, NoteFileError> refusedByFolder(const QString &path, const storedfile::Failure &refusal) const;
    // Why the notes folder cannot be used, in a reason for a file in it; empty when it can.
    storedfile::Failure folderInTheWay() const;
    // Why a file found unusable is still left alone; empty once nothing is at the path.
    storedfile::Failure heldReason(const QString &path);
    void hold(const QString &path, const storedfile::Failure &reason, Item item);
    bool setAsideDamaged(const QString &path, const storedfile::Failure &damage, Item item,
                         const QString &startedWith = {});
    void tell(const storedfile::Problem &problem, Item item, const QString &startedWith = {}) const;
    // What was held of the key is gone with its files, or moved to another key.
    void forget(const QString &key);

    QString m_directory;
    std::optional<storedfile::Problem> m_problem;
    std::shared_ptr<Clock> m_clock;
    // Note files that could not be read, with the reason: left as they are, told once,
    // never written over while they stay there.
    QHash<QString, storedfile::Failure> m_held;

    struct Write {
        QString document;
        QString html;
        std::function<void(bool written)> done;
    };
    std::mutex m_writesMutex;
    std::condition_variable m_writesChanged;
    std::deque<Write> m_writes;
    // By key: the text kept, to its document.
    std::map<QString, Write> m_kept;
    bool m_writeUnderWay = false;
    bool m_stopping = false;
    std::thread m_writer;
};

} // namespace vorlune
