#pragma once

#include <QString>
#include <QTextFormat>
#include <QtGlobal>

class QMimeData;
class QTextBlock;
class QTextCursor;
class QTextDocument;

namespace vorlune::app {

// A note's rich text in the form the notes store keeps: Qt's HTML of the document, with
// every image written into the text as a data URI, so the note is one self-contained file.
namespace NoteDocument {

// A line (paragraph) too long to lay out at once shows as several blocks: each block
// after its first holds this block property, true, and is written back joined to the
// block before it, so the line is stored as the one line it is.
inline constexpr int continuesLine = QTextFormat::UserProperty + 1;

// Whether the block continues the line of the block before it: it is marked so, and
// stands in the same frame (the same table cell) as that block.
bool continuesLineBefore(const QTextBlock &block);

// The document's HTML, each line shown as several blocks written as one.
QString html(const QTextDocument &document);
// The document's plain text, each line shown as several blocks given as one.
QString plainText(const QTextDocument &document);

// What a copy of the selection offers other programs and the note: the text in the
// note's HTML and as plain text, a line shown in pieces given as the one line it is.
// Each is written once asked for.
QMimeData *copied(const QTextCursor &selection);
// Puts in at the cursor what a paste of `source` brings: its HTML where it offers some
// (the images it names looked for among the note's), else its text, in the format at
// the cursor.
void insertPasted(QTextCursor &cursor, const QMimeData &source);
// Where the cursor, selecting nothing, stands where two pieces of a line meet (at the
// end of one or the start of the next, two places for one place of the line), joins
// them, so that what is put in there goes into the line. True when it joined them.
bool joinPieces(QTextCursor &cursor);

bool isDataUri(const QString &name);
// The PNG data URI of an image the document shows by that name; empty when it has
// none to write (an image not read, or not to be read, keeps its name).
QString imageDataUri(const QTextDocument &document, const QString &name);

// The end of the tag that starts at `start` (its ">"), a quote opening a value only
// right after its "="; -1 when it does not end.
qsizetype tagEnd(const QString &html, qsizetype start);

// How a stored text came into its document.
enum class Reading {
    asWritten,
    // Its tags read more than one way: it shows as its plain text, markup included.
    asText,
    // As written it would hold the program up for seconds while laid out: tables
    // nested deeper than `maxTableDepth` or costing more than `maxTableCost` are
    // flattened.
    simplified,
};

// Qt lays out a table whole at once (about a tenth of a millisecond a cell), each
// level of nested tables twice over, a long line whole at once, and a cluster of
// combining marks in a time that grows with its square. Lines longer than
// `maxLineLength`, or with a run of more than `maxMarkRun` combining marks, are shown
// as several blocks that continue one line (`continuesLine`): the note reads as
// written all the same.
inline constexpr int maxTableDepth = 4;
// A table's cells, each counted twice for every level it nests below the table.
inline constexpr qint64 maxTableCost = 1'000;
inline constexpr qsizetype maxLineLength = 10'000;
inline constexpr qsizetype maxMarkRun = 200;

// Images come back from their data URIs; nothing outside the text is read. Call it
// before the document is shown: a document being shown is laid out at every edit.
Reading setHtml(QTextDocument &document, const QString &html);

// After the user put text in at [from, to) (a paste, a drop, a Return): each block the
// text began is a line of its own, as are empty lines and the lines after them, and a
// line it made too long shows as several blocks continuing it. The line at `from`
// continues the one before it when it did before the edit (`continued`), whatever
// formats the text brought. Undone with the edit it follows.
void tidyInserted(QTextDocument &document, int from, int to, bool continued);

} // namespace NoteDocument
} // namespace vorlune::app
