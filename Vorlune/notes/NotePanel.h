#pragma once

#include "core/tracking/Checklist.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QAbstractButton;
class QTextEdit;

namespace vorlune::app {

class NoteTextDocument;

// The small floating window in which the user reads and edits one desktop's note: a
// rich-text editor under a bar with a checklist button and a dock button. It holds
// nothing of the note but its desktop key and the text in the editor; the notes
// controller builds, places, shows and hides it, and hears the user's actions
// through the callbacks. Closing it only hides it.
class NotePanel : public QWidget {
    Q_OBJECT
public:
    NotePanel(QString key, const QString &title);
    ~NotePanel() override;

    const QString &key() const { return m_key; }
    QTextEdit *textView() const { return m_textView; }
    QAbstractButton *checklistButton() const { return m_checklistButton; }
    QAbstractButton *dockButton() const { return m_dockButton; }

    // The UTF-16 index of a click on a checklist box; the caret stays where it was.
    std::function<void(qsizetype index)> onChecklistToggle;
    std::function<void()> onDockRequested;

    // Puts a note's text in the editor, which takes the document; the one it held goes.
    void setDocument(NoteTextDocument *document);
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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The index of the checklist box (or the space after it) under a point of the
    // editor's viewport; none for any other place.
    std::optional<qsizetype> checklistBoxAt(QPoint point) const;

    QString m_key;
    QTextEdit *m_textView = nullptr;
    QAbstractButton *m_checklistButton = nullptr;
    QAbstractButton *m_dockButton = nullptr;
    bool m_reading = false;
    // How the editor takes the focus while it takes keys.
    Qt::FocusPolicy m_editorFocus = Qt::StrongFocus;
};

} // namespace vorlune::app
