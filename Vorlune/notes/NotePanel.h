#pragma once

#include "core/tracking/Checklist.h"

#include <QFont>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QAbstractButton;
class QAbstractScrollArea;
class QLabel;
class QMimeData;
class QPlainTextEdit;
class QTextCursor;
class QTextDocument;
class QTextEdit;

namespace vorlune::app {

class NoteTextDocument;

// The small floating window in which the user reads and edits one desktop's note: a
// rich-text editor under a bar with a checklist button and a dock button. A note of
// more than `plainViewLimit` characters, as read or once it grows past it, shows in
// an editor of plain lines instead, which lays out only what it shows: Qt's rich-text
// layout of a text of some megabytes never settles and holds the program. The note's
// formats stay in its text all the same, and the bar says how it is shown. It holds
// nothing of the note but its desktop key and the text in the editor; the notes
// controller builds, places, shows and hides it, and hears the user's actions
// through the callbacks and textChanged(). Closing it only hides it.
class NotePanel : public QWidget {
    Q_OBJECT
public:
    NotePanel(QString key, const QString &title);
    ~NotePanel() override;

    const QString &key() const { return m_key; }
    // The editor the note shows in: the rich-text one or the one of plain lines.
    QAbstractScrollArea *textView() const;
    QTextEdit *richView() const { return m_richView; }
    QPlainTextEdit *plainView() const { return m_plainView; }
    bool showsPlainLines() const { return m_plainLines; }
    QTextDocument *document() const;
    QTextCursor textCursor() const;
    void setTextCursor(const QTextCursor &cursor);
    bool isReadOnly() const;
    QAbstractButton *checklistButton() const { return m_checklistButton; }
    QAbstractButton *dockButton() const { return m_dockButton; }

    // The UTF-16 index of a click on a checklist box; the caret stays where it was.
    std::function<void(qsizetype index)> onChecklistToggle;
    std::function<void()> onDockRequested;

    // Puts a note's text in the editor, which takes the document; the one it held goes.
    void setDocument(NoteTextDocument *document);
    // Readies a document for the editor that will show it, on any thread before it is
    // given to the panel: a long one is laid out there as plain lines in the note's
    // font, each line given what it is laid out in, which would hold the main thread
    // for seconds at the largest note.
    static void prepare(QTextDocument &document);
    // The font a note is shown in where its text sets none.
    static QFont noteFont();
    // While the note's text is read, the editor takes no keys, and shows that it does
    // not: no caret, no focus, a busy pointer and `readingText`. Once read, it takes
    // the keyboard if the panel has it.
    void setReading(bool reading);
    bool isReading() const { return m_reading; }
    static inline const QString readingText = QStringLiteral("Opening the note…");

    // The note's text as checklist edits address it: one code unit per editor position,
    // block breaks as U+2029.
    QString text() const;

    // Makes the caret's line a checklist item, or an item a plain line again.
    void insertChecklistItem();
    void dock();
    // One undoable replacement; the editor announces the change as typing would.
    void apply(const Checklist::Edit &edit);

    static constexpr QSize initialSize{320, 240};
    // A note of more characters shows as plain lines.
    static constexpr int plainViewLimit = 256 * 1024;

signals:
    // The note's text changed in the editor.
    void textChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The index of the checklist box (or the space after it) under a point of the
    // editor's viewport; none for any other place.
    std::optional<qsizetype> checklistBoxAt(QPoint point) const;
    // Shows the note's document in the editor of plain lines or the rich-text one.
    void putInView(QTextDocument &document, bool plainLines);
    // Shows the editor of plain lines, or the rich-text one, at its size.
    void showPlainLines(bool plainLines);
    // Shows the note as plain lines once its text has grown past the limit, and as
    // rich text again once it is half as long.
    void followLength();
    // Takes a paste that would make the note too long for the rich-text editor, and
    // inserts it as that editor would once the note shows as plain lines.
    bool insertAsPlainLines(const QMimeData &source);

    QString m_key;
    QTextEdit *m_richView = nullptr;
    QPlainTextEdit *m_plainView = nullptr;
    QLabel *m_plainLinesLabel = nullptr;
    bool m_plainLines = false;
    QAbstractButton *m_checklistButton = nullptr;
    QAbstractButton *m_dockButton = nullptr;
    bool m_reading = false;
    // How the editor takes the focus while it takes keys.
    Qt::FocusPolicy m_editorFocus = Qt::StrongFocus;
};

} // namespace vorlune::app
