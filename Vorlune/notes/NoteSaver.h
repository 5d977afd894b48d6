#pragma once

#include "Vorlune/notes/NoteHtmlWriter.h"

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>

class QTextDocument;

namespace vorlune {
class NotesStore;
} // namespace vorlune

namespace vorlune::app {

// Saves one note's document as the user changes it, without holding the program up:
// its HTML is written on the main thread a slice at a time between events (a paragraph
// unchanged since the last save costs next to nothing), then put on the disk by the
// notes store's own thread. A change of the text while it is written stops that save:
// the next one writes it.
//
// At each change, before anything else the main thread does (a round trip to the X
// server may hold it), a note within the keep limits is written at once and kept in
// the store, for an end whose main thread is held to write what the user saw; the next
// save hands that text over as it is. It goes with its document.
class NoteSaver : public QObject {
    Q_OBJECT
public:
    // Runs `task` on the main thread after `delay`, unless `context` is gone by then.
    using Schedule = std::function<void(std::chrono::milliseconds delay, QObject *context, std::function<void()> task)>;

    NoteSaver(NotesStore &store, QString key, QTextDocument &document, Schedule schedule);

    const QTextDocument &document() const { return m_document; }
    // Writes the text once without saving it, a slice at a time between events, so
    // that the first save after a change writes only the paragraphs changed.
    void prepare();
    // Saves the text as it is now, when the user changed it since it was last saved:
    // a slice at a time between events, or, when the save is `overdue` and a change
    // stopped the one before, at once.
    void save(bool overdue = false);
    // Saves what the user changed at once, the rest of a save under way included, and
    // hands it to the store; for the application's end, which then waits for the store.
    void saveAtOnce();

    // How long one slice of writing holds the main thread.
    static constexpr std::chrono::milliseconds sliceBudget{8};
    // A note of more paragraphs, or whose text came to more characters of HTML when
    // last written whole, is not kept at each change, only saved: writing it all again
    // at each key would hold the typing up (a thousand paragraphs take about 0.4 ms).
    static constexpr int keepBlocks = 2'000;
    static constexpr qsizetype keepCharacters = 512 * 1024;

signals:
    // The text as it is now is handed to the store.
    void handed();

private:
    // Writes the text at once and keeps it in the store, when the note is within the keep limits.
    void keep();
    void writeSlice();
    // Writes the rest at once.
    void writeRest();
    // The writing is done: the text is saved, unless it was prepare()'s.
    void written();
    // The text written whole, its size noted.
    QString taken();
    void hand(QString html);
    // Drops the writing prepare() began, if it is under way.
    void stopPreparing();

    NotesStore &m_store;
    QString m_key;
    QTextDocument &m_document;
    Schedule m_schedule;
    NoteHtmlWriter m_writer;
    // Each save's slices; a later save makes the slices of an earlier one do nothing.
    quint64 m_serial = 0;
    // Whether the writing under way is prepare()'s, which is not saved.
    bool m_preparing = false;
    // Whether a change stopped a save since the text was last handed over.
    bool m_stopped = false;
    // The characters of the text last written whole; -1 before the first writing.
    qsizetype m_writtenSize = -1;
    // The text as written after the last change, while no change came since.
    QString m_kept;
    bool m_keptCurrent = false;
};

} // namespace vorlune::app
