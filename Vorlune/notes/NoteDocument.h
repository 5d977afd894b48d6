#pragma once

#include <QString>
#include <QtGlobal>

class QTextDocument;

namespace vorlune::app {

// A note's rich text in the form the notes store keeps: Qt's HTML of the document, with
// every image written into the text as a data URI, so the note is one self-contained file.
namespace NoteDocument {

QString html(const QTextDocument &document);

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
    // flattened, and lines longer than `maxLineLength`, or with a run of more than
    // `maxMarkRun` combining marks, are broken into several.
    simplified,
};

// Qt lays out a table whole at once (about a tenth of a millisecond a cell), each
// level of nested tables twice over, a long line whole at once, and a cluster of
// combining marks in a time that grows with its square.
inline constexpr int maxTableDepth = 4;
// A table's cells, each counted twice for every level it nests below the table.
inline constexpr qint64 maxTableCost = 1'000;
inline constexpr qsizetype maxLineLength = 10'000;
inline constexpr qsizetype maxMarkRun = 200;

// Images come back from their data URIs; nothing outside the text is read. Call it
// before the document is shown: a document being shown is laid out at every edit.
Reading setHtml(QTextDocument &document, const QString &html);

} // namespace NoteDocument
} // namespace vorlune::app
