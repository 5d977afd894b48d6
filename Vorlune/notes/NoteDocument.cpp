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

// Whether every tag of the text reads one way only: a name, then attributes each
// with a name and an optional value, a quote opening a value only right after its
// "=", the tag closed before the text ends; no comment. Qt's own HTML is so; where
// a quote or a "<" stands elsewhere in a tag, readers split the tags differently.
bool tagsReadOneWay(const QString &html)
{
    enum class At { text, tag, declaration, value, quoted };
    At at = At::text;
    QChar quote;
    QChar previous;
    for (const QChar c : html) {
        switch (at) {
        case At::text:
            if (c == u'<')
                at = At::tag;
            break;
        case At::tag:
            if (c == u'>')
                at = At::text;
            else if (c == u'!' && previous == u'<')
                at = At::declaration;
            else if (c == u'<' || c == u'"' || c == u'\'')
                return false;
            else if (c == u'=') {
                if (!(previous.isLetterOrNumber() || previous == u'-' || previous == u'_' || previous == u':'))
                    return false;
                at = At::value;
            }
            break;
        case At::declaration:
            // "<!DOCTYPE …>", as Qt writes it first: read to its first ">".
            if (c == u'>')
                at = At::text;
            else if (c == u'<' || (c == u'-' && previous == u'!'))
                return false;
            break;
        case At::value:
            if (c == u'"' || c == u'\'') {
                quote = c;
                at = At::quoted;
            } else if (c == u'<') {
                return false;
            } else if (c == u'>') {
                at = At::text;
            } else if (c.isSpace()) {
                at = At::tag;
            }
            break;
        case At::quoted:
            if (c == quote)
                at = At::tag;
            break;
        }
        previous = c;
    }
    return at == At::text;
}

} // namespace

void setHtml(QTextDocument &document, const QString &html)
{
    // Qt's HTML reader crashes on a document that ends inside its first, empty
    // list item ("<ul><li>", as a note cut short leaves it), and on some whose
    // tags it splits otherwise than they look. A tag cut short at the end holds
    // none of the note's text and goes; open lists are closed (closing tags with
    // nothing open to close are ignored, so the document reads the same). A note
    // whose tags still do not read one way only is damaged: it shows as its plain
    // text, markup included, so nothing of it is lost.
    const qsizetype lastTag = html.lastIndexOf(u'<');
    const QString whole = lastTag >= 0 && html.indexOf(u'>', lastTag) < 0 ? html.left(lastTag) : html;
    if (!tagsReadOneWay(whole)) {
        document.setPlainText(html);
        return;
    }
    document.setHtml(whole + QStringLiteral("</ul></ol></li>"));
}

} // namespace vorlune::app::NoteDocument
