#pragma once

#include <QList>
#include <QString>

#include <algorithm>

namespace vorlune {

// One line of text under edit, as a text field edits it: the text, the cursor, the
// selection (from the anchor to the cursor) and what Undo and Redo bring back.
// Positions are UTF-16 indexes; a character step never splits what the user sees as
// one character (an emoji, a letter with its accent).
class EditableLine {
public:
    enum class Direction { backward, forward };
    // How far a move or an erase reaches: a character, to the start of a word (going
    // back) or of the next one (going forward), or to the line's end.
    enum class Step { character, word, line };

    EditableLine() = default;
    // The cursor at the end, nothing selected.
    explicit EditableLine(const QString &text);
    // All selected, the cursor at the end: typing replaces it.
    static EditableLine allSelected(const QString &text);

    const QString &text() const { return m_text; }
    qsizetype cursor() const { return m_cursor; }
    qsizetype anchor() const { return m_anchor; }
    bool hasSelection() const { return m_anchor != m_cursor; }
    qsizetype selectionStart() const { return std::min(m_anchor, m_cursor); }
    qsizetype selectionEnd() const { return std::max(m_anchor, m_cursor); }
    QString selectedText() const { return m_text.mid(selectionStart(), selectionEnd() - selectionStart()); }

    // With `select` the anchor stays where it is (Shift held). A character step without
    // it ends a selection at the edge it goes towards, as text fields do.
    void move(Direction direction, Step step, bool select = false);
    void selectAll();
    void deselect();
    // Puts `typed` in place of the selection, or at the cursor. Characters typed one
    // after another are undone together.
    void insert(const QString &typed);
    // Removes the selection, or else one step from the cursor.
    void erase(Direction direction, Step step);
    // False when there is nothing to undo or redo.
    bool undo();
    bool redo();

    // The text, cursor and selection; not what Undo would bring back.
    bool operator==(const EditableLine &other) const
    {
        return m_text == other.m_text && m_cursor == other.m_cursor && m_anchor == other.m_anchor;
    }

private:
    struct Snapshot {
        QString text;
        qsizetype cursor = 0;
        qsizetype anchor = 0;
    };

    qsizetype stepFrom(qsizetype position, Direction direction, Step step) const;
    // Before a change of the text: what Undo brings back. Typing is kept apart from
    // other changes.
    void remember(bool typing);
    void restore(const Snapshot &snapshot);
    Snapshot snapshot() const { return {m_text, m_cursor, m_anchor}; }

    QString m_text;
    qsizetype m_cursor = 0;
    qsizetype m_anchor = 0;
    QList<Snapshot> m_undo;
    QList<Snapshot> m_redo;
    // The last change was typing, and the cursor has not moved since.
    bool m_typing = false;
};

} // namespace vorlune
