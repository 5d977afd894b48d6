/*
 * Edits the line through a cursor and an anchor, saving the whole state before each change.
 * insert() and erase() call remember() before touching the text; undo() and redo() then pass
 * snapshots between two lists. stepFrom() finds the target position for both moves and erasures.
 * The typing flag links these paths: insert() sets it, while moves, erasures and restored
 * snapshots clear it, so the next insertion starts a new undo entry.
 */
#include "core/common/EditableLine.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace vorlune {

namespace {

enum class CharacterKind { space, word, separator };

CharacterKind kindAt(const QString &text, qsizetype at)
{
    const QChar c = text.at(at);
    if (c.isSpace())
        return CharacterKind::space;
    // Halves of a character beyond the first plane (an emoji) count as part of a word.
    if (c.isLetterOrNumber() || c.isMark() || c.isSurrogate() || c == u'_')
        return CharacterKind::word;
    return CharacterKind::separator;
}

} // namespace

EditableLine::EditableLine(const QString &text) : m_text(text), m_cursor(text.size()), m_anchor(text.size()) {}

EditableLine EditableLine::allSelected(const QString &text)
{
    EditableLine line(text);
    line.m_anchor = 0;
    return line;
}

qsizetype EditableLine::stepFrom(qsizetype position, Direction direction, Step step) const
{
    const bool forward = direction == Direction::forward;
    const qsizetype size = m_text.size();
    switch (step) {
    case Step::line:
        return forward ? size : 0;
    case Step::character: {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, m_text);
        finder.setPosition(position);
        const qsizetype next = forward ? finder.toNextBoundary() : finder.toPreviousBoundary();
        // The finder gives -1 when no boundary lies that way, at either end of the line; the
        // position then stays put.
        return next < 0 ? position : next;
    }
    case Step::word:
        break;
    }
    // A word and the spaces after it, or a run of separators and the spaces after it,
    // as text fields step over words.
    qsizetype at = position;
    // In "ab, cd" steps forward from 0 stop at 2, 4 and 6: the word, then the comma with its
    // space, then the last word. Steps back skip the spaces first, so from 6 they stop at 4, 2 and
    // 0.
    if (forward) {
        if (at < size && kindAt(m_text, at) == CharacterKind::separator) {
            while (at < size && kindAt(m_text, at) == CharacterKind::separator)
                ++at;
        } else {
            while (at < size && kindAt(m_text, at) == CharacterKind::word)
                ++at;
        }
        while (at < size && kindAt(m_text, at) == CharacterKind::space)
            ++at;
        return at;
    }
    while (at > 0 && kindAt(m_text, at - 1) == CharacterKind::space)
        --at;
    if (at > 0 && kindAt(m_text, at - 1) == CharacterKind::separator) {
        while (at > 0 && kindAt(m_text, at - 1) == CharacterKind::separator)
            --at;
    } else {
        while (at > 0 && kindAt(m_text, at - 1) == CharacterKind::word)
            --at;
    }
    return at;
}

void EditableLine::move(Direction direction, Step step, bool select)
{
    m_typing = false;
    const bool forward = direction == Direction::forward;
    // With 2 to 5 selected, a step forward lands on 5 and one back on 2. Word and line steps start
    // from the cursor even when text is selected.
    if (!select && hasSelection() && step == Step::character) {
        m_cursor = m_anchor = forward ? selectionEnd() : selectionStart();
        return;
    }
    m_cursor = stepFrom(m_cursor, direction, step);
    if (!select)
        m_anchor = m_cursor;
}

void EditableLine::selectAll()
{
    m_typing = false;
    m_anchor = 0;
    m_cursor = m_text.size();
}

void EditableLine::deselect()
{
    m_typing = false;
    m_anchor = m_cursor;
}

void EditableLine::remember(bool typing)
{
    // Typing on from where the last typing left the cursor adds to the same change.
    if (!(typing && m_typing && !hasSelection()))
        m_undo.append(snapshot());
    // After a new change the states kept for redo no longer follow from the text.
    m_redo.clear();
    m_typing = typing;
}

void EditableLine::insert(const QString &typed)
{
    // Empty text over a selection goes on and deletes it; without one it would only add an undo
    // entry that changes nothing.
    if (typed.isEmpty() && !hasSelection())
        return;
    remember(true);
    const qsizetype start = selectionStart();
    m_text.replace(start, selectionEnd() - start, typed);
    m_cursor = m_anchor = start + typed.size();
}

void EditableLine::erase(Direction direction, Step step)
{
    qsizetype from = selectionStart(), to = selectionEnd();
    if (!hasSelection()) {
        const qsizetype reached = stepFrom(m_cursor, direction, step);
        from = std::min(m_cursor, reached);
        to = std::max(m_cursor, reached);
    }
    // Nothing lies that way, as when erasing back from position 0. Leaving before remember() keeps
    // the redo list intact.
    if (from == to)
        return;
    remember(false);
    m_text.remove(from, to - from);
    m_cursor = m_anchor = from;
}

void EditableLine::restore(const Snapshot &snapshot)
{
    m_text = snapshot.text;
    m_cursor = snapshot.cursor;
    m_anchor = snapshot.anchor;
    m_typing = false;
}

bool EditableLine::undo()
{
    if (m_undo.isEmpty())
        return false;
    // The present state must be saved first, as restore() overwrites it.
    m_redo.append(snapshot());
    restore(m_undo.takeLast());
    return true;
}

bool EditableLine::redo()
{
    if (m_redo.isEmpty())
        return false;
    m_undo.append(snapshot());
    restore(m_redo.takeLast());
    return true;
}

} // namespace vorlune
