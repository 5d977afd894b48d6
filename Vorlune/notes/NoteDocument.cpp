#include "Vorlune/notes/NoteDocument.h"

#include "Vorlune/notes/NoteTextDocument.h"

#include <QBuffer>
#include <QImage>
#include <QPixmap>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QUrl>
#include <memory>
#include <vector>

namespace vorlune::app::NoteDocument {

namespace {

bool isDataUri(const QString &name)
{
    return name.startsWith(QLatin1String("data:"), Qt::CaseInsensitive);
}

// The PNG data URI of an image resource of the document; empty when it has none
// (an image not read, or not to be read, keeps its name).
QString dataUri(const QTextDocument &document, const QString &name)
{
    const QVariant resource = document.resource(QTextDocument::ImageResource, QUrl(name));
    QImage image;
    if (resource.canConvert<QImage>())
        image = resource.value<QImage>();
    if (NoteTextDocument::isStandIn(image))
        return {};
    if (image.isNull() && resource.canConvert<QPixmap>())
        image = resource.value<QPixmap>().toImage();
    if (image.isNull() && resource.canConvert<QByteArray>())
        image = QImage::fromData(resource.toByteArray());
    if (image.isNull())
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

} // namespace

QString html(const QTextDocument &document)
{
    std::unique_ptr<QTextDocument> copy(document.clone());
    struct Inline {
        int position;
        int length;
        QTextImageFormat format;
    };
    std::vector<Inline> images;
    for (QTextBlock block = copy->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat())
                continue;
            QTextImageFormat format = fragment.charFormat().toImageFormat();
            if (isDataUri(format.name()))
                continue;
            const QString uri = dataUri(document, format.name());
            if (uri.isEmpty())
                continue;
            format.setName(uri);
            images.push_back({fragment.position(), fragment.length(), format});
        }
    }
    QTextCursor cursor(copy.get());
    for (const Inline &image : images) {
        cursor.setPosition(image.position);
        cursor.setPosition(image.position + image.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(image.format);
    }
    return copy->toHtml();
}

namespace {

// What ends a tag, or a quoted value in it, that the text leaves open at its end.
QString openTagEnd(const QString &html)
{
    bool inTag = false;
    QChar quote;
    for (const QChar c : html) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (inTag && (c == u'"' || c == u'\'')) {
            quote = c;
        } else if (c == u'<') {
            inTag = true;
        } else if (c == u'>') {
            inTag = false;
        }
    }
    return (quote.isNull() ? QString() : QString(quote)) + (inTag ? QStringLiteral(">") : QString());
}

} // namespace

void setHtml(QTextDocument &document, const QString &html)
{
    // Qt's HTML reader crashes on a document that ends inside its first, empty
    // list item ("<ul><li>", as a note cut short leaves it), a tag or a quoted
    // value in it included. A tag cut short holds none of the note's text and
    // goes; what is left open is closed. Closing tags with nothing open to close
    // are ignored, so the document reads the same.
    const qsizetype lastTag = html.lastIndexOf(u'<');
    const QString whole = lastTag >= 0 && html.indexOf(u'>', lastTag) < 0 ? html.left(lastTag) : html;
    document.setHtml(whole + openTagEnd(whole) + QStringLiteral("</ul></ol></li>"));
}

} // namespace vorlune::app::NoteDocument
