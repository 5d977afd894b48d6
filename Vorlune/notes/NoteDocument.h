#pragma once

#include <QString>

class QTextDocument;

namespace vorlune::app {

// A note's rich text in the form the notes store keeps: Qt's HTML of the document, with
// every image written into the text as a data URI, so the note is one self-contained file.
namespace NoteDocument {

QString html(const QTextDocument &document);
// Images come back from their data URIs; nothing outside the text is read.
void setHtml(QTextDocument &document, const QString &html);

} // namespace NoteDocument
} // namespace vorlune::app
