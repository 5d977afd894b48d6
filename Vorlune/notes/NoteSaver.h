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
// the next one writes it. It goes with its document.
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
    // Saves the text as it is now, when the user changed it since it was last saved.
    void save();
    // Saves what the user changed at once, the rest of a save under way included, and
    // hands it to the store; for the application's end, which then waits for the store.
    void saveAtOnce();

    // How long one slice of writing holds the main thread.
    static constexpr std::chrono::milliseconds sliceBudget{8};

private:
    void writeSlice();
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
};

} // namespace vorlune::app
