#include "Vorlune/notes/NoteDocument.h"

#include "Vorlune/notes/NoteHtmlWriter.h"
#include "Vorlune/notes/NoteTextDocument.h"

#include <QBuffer>
#include <QImage>
#include <QMimeData>
#include <QPixmap>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFragment>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace vorlune::app::NoteDocument {

bool isDataUri(const QString &name)
{
    return name.startsWith(QLatin1String("data:"), Qt::CaseInsensitive);
}

QString imageDataUri(const QTextDocument &document, const QString &name)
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

bool continuesLineBefore(const QTextBlock &block)
{
    if (!block.blockFormat().boolProperty(continuesLine))
        return false;
    const QTextBlock before = block.previous();
    if (!before.isValid())
        return false;
    const QTextCursor here(block);
    const QTextCursor there(before);
    if (here.currentFrame() != there.currentFrame())
        return false;
    const QTextTable *table = here.currentTable();
    return !table || table->cellAt(block.position()) == table->cellAt(before.position());
}

QString html(const QTextDocument &document)
{
    return NoteHtmlWriter(document).html();
}

QString plainText(const QTextDocument &document)
{
    // One character of text for each of the document's, a block's end a line break.
    QString text = document.toPlainText();
    for (QTextBlock block = document.lastBlock(); block.isValid(); block = block.previous()) {
        if (continuesLineBefore(block))
            text.remove(block.position() - 1, 1);
    }
    return text;
}

namespace {

class CopiedText final : public QMimeData {
public:
    explicit CopiedText(QTextDocumentFragment fragment) : m_fragment(std::move(fragment)) {}

    QStringList formats() const override { return {htmlFormat(), plainFormat()}; }
    bool hasFormat(const QString &format) const override
    {
        return format == htmlFormat() || format == plainFormat();
    }

protected:
    QVariant retrieveData(const QString &format, QMetaType) const override
    {
        if (!hasFormat(format))
            return {};
        if (!m_text) {
            m_text = std::make_unique<QTextDocument>();
            QTextCursor(m_text.get()).insertFragment(m_fragment);
        }
        return format == htmlFormat() ? NoteDocument::html(*m_text) : plainText(*m_text);
    }

private:
    static QString htmlFormat() { return QStringLiteral("text/html"); }
    static QString plainFormat() { return QStringLiteral("text/plain"); }

    QTextDocumentFragment m_fragment;
    mutable std::unique_ptr<QTextDocument> m_text;
};

} // namespace

QMimeData *copied(const QTextCursor &selection)
{
    return new CopiedText(QTextDocumentFragment(selection));
}

void insertPasted(QTextCursor &cursor, const QMimeData &source)
{
    if (source.hasHtml()) {
        cursor.insertFragment(QTextDocumentFragment::fromHtml(source.html(), cursor.document()));
        return;
    }
    const QString text = source.text();
    // One line goes straight in, as its fragment would put it, in an eighth of the time
    // at tens of megabytes; lines go in as plain text's fragment puts them.
    const bool oneLine = std::none_of(text.cbegin(), text.cend(), [](QChar c) {
        return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
    });
    if (oneLine)
        cursor.insertText(text);
    else
        cursor.insertFragment(QTextDocumentFragment::fromPlainText(text));
}

bool joinPieces(QTextCursor &cursor)
{
    if (cursor.hasSelection())
        return false;
    const QTextBlock block = cursor.block();
    QTextBlock next;
    if (cursor.position() == block.position() && continuesLineBefore(block))
        next = block;
    else if (cursor.position() == block.position() + block.length() - 1 && continuesLineBefore(block.next()))
        next = block.next();
    if (!next.isValid())
        return false;
    QTextCursor joint(cursor.document());
    joint.setPosition(next.position() - 1);
    joint.deleteChar();
    return true;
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

qsizetype tagEnd(const QString &html, qsizetype start)
{
    QChar quote;
    for (qsizetype i = start + 1; i < html.size(); ++i) {
        const QChar c = html[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if ((c == u'"' || c == u'\'') && html[i - 1] == u'=') {
            quote = c;
        } else if (c == u'>') {
            return i;
        }
    }
    return -1;
}

namespace {

// A tag of a table's make-up, where it stands in the text.
struct TableTag {
    qsizetype start;
    qsizetype end; // its ">"
    QString name;
    bool closing;
    bool isTable() const { return name == QLatin1String("table"); }
    bool isCell() const { return name == QLatin1String("td") || name == QLatin1String("th"); }
};

std::vector<TableTag> tableTags(const QString &html)
{
    static const QSet<QString> tableParts{
        QStringLiteral("table"), QStringLiteral("tr"),    QStringLiteral("td"),
        QStringLiteral("th"),    QStringLiteral("tbody"), QStringLiteral("thead"),
        QStringLiteral("tfoot"), QStringLiteral("col"),   QStringLiteral("colgroup"),
        QStringLiteral("caption")};
    std::vector<TableTag> tags;
    for (qsizetype start = html.indexOf(u'<'); start >= 0; start = html.indexOf(u'<', start + 1)) {
        const qsizetype end = tagEnd(html, start);
        if (end < 0)
            break;
        const bool closing = start + 1 < end && html[start + 1] == u'/';
        const qsizetype nameStart = start + (closing ? 2 : 1);
        qsizetype nameEnd = nameStart;
        while (nameEnd < end && html[nameEnd].isLetterOrNumber())
            ++nameEnd;
        QString name = html.mid(nameStart, nameEnd - nameStart).toLower();
        if (tableParts.contains(name))
            tags.push_back({start, end, std::move(name), closing});
        start = end;
    }
    return tags;
}

// What laying out each table costs, in the order the tables open: its cells, each
// counted twice over for every level it nests below the table, as Qt lays each
// level out twice. The cells of tables nested deeper than maxTableDepth are none:
// those tables are taken apart all the same.
std::vector<qint64> tableCosts(const std::vector<TableTag> &tags)
{
    std::vector<qint64> costs;
    std::vector<std::size_t> open;
    for (const TableTag &tag : tags) {
        if (tag.isTable() && !tag.closing) {
            open.push_back(costs.size());
            costs.push_back(0);
        } else if (tag.isTable() && !open.empty()) {
            open.pop_back();
        } else if (tag.isCell() && !tag.closing && open.size() <= std::size_t(maxTableDepth)) {
            for (std::size_t level = 0; level < open.size(); ++level) {
                const std::size_t below = open.size() - 1 - level;
                qint64 &cost = costs[open[level]];
                cost = std::min(cost + (qint64(1) << std::min<std::size_t>(below, 40)), maxTableCost + 1);
            }
        }
    }
    return costs;
}

// The text with the tables that would take long to lay out (nested deeper than
// maxTableDepth, or costing more than maxTableCost) taken apart: their tags go, a
// cell's end becomes a space and a row's end a line break; the text of every cell
// stays. Nothing when no table is so.
std::optional<QString> flattenCostlyTables(const QString &html)
{
    const std::vector<TableTag> tags = tableTags(html);
    const std::vector<qint64> costs = tableCosts(tags);
    QString flat;
    bool flattened = false;
    int depth = 0;
    // The depth of the outermost table being taken apart; 0 while none is.
    int flatFrom = 0;
    std::size_t tables = 0;
    qsizetype copied = 0;
    for (const TableTag &tag : tags) {
        if (tag.isTable() && !tag.closing) {
            ++depth;
            const qint64 cost = costs[tables++];
            if (flatFrom == 0 && (depth > maxTableDepth || cost > maxTableCost))
                flatFrom = depth;
        }
        if (flatFrom > 0 && depth >= flatFrom) {
            if (!flattened)
                flat.reserve(html.size());
            flattened = true;
            flat += QStringView(html).mid(copied, tag.start - copied);
            if (tag.closing && tag.isCell())
                flat += u' ';
            else if (tag.closing && (tag.isTable() || tag.name == QLatin1String("tr")))
                flat += QStringLiteral("<br>");
            copied = tag.end + 1;
        }
        if (tag.isTable() && tag.closing && depth > 0) {
            if (depth == flatFrom)
                flatFrom = 0;
            --depth;
        }
    }
    if (!flattened)
        return std::nullopt;
    flat += QStringView(html).mid(copied);
    return flat;
}

// Where a line of the text is broken: after maxLineLength characters (after the
// last space before, when there is one near), and within a run of combining marks
// every maxMarkRun marks; never inside a surrogate pair.
QList<qsizetype> lineBreaks(QStringView line)
{
    QList<qsizetype> breaks;
    qsizetype lineStart = 0;
    qsizetype lastSpace = -1;
    qsizetype marks = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c.isLowSurrogate())
            continue;
        const bool mark = c.isMark();
        marks = mark ? marks + 1 : 0;
        if (mark && marks > maxMarkRun) {
            breaks.append(i);
            lineStart = i;
            lastSpace = -1;
            marks = 1;
        } else if (i - lineStart >= maxLineLength) {
            const qsizetype at = lastSpace > lineStart + maxLineLength / 2 ? lastSpace + 1 : i;
            breaks.append(at);
            lineStart = at;
            lastSpace = -1;
        }
        if (c.isSpace())
            lastSpace = i;
    }
    return breaks;
}

// The format of the blocks that continue the line of `block`: its own, marked, out
// of any list (with the list's indent), so that no piece shows a bullet of its own.
QTextBlockFormat continuationOf(const QTextBlock &block)
{
    QTextBlockFormat format = block.blockFormat();
    format.setProperty(continuesLine, true);
    if (const QTextList *list = block.textList()) {
        format.setObjectIndex(-1);
        format.setIndent(format.indent() + list->format().indent());
    }
    format.setTopMargin(0);
    return format;
}

// Shows the lines of the blocks from `first` to `last` as lineBreaks() breaks them,
// each piece after the first a block that continues the line; `cursor` is in an edit
// block (a cursor moved outside one lays its whole line out to find its place).
void breakLongLines(QTextCursor &cursor, const QTextBlock &first, const QTextBlock &last)
{
    std::vector<int> positions;
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        if (block.length() > maxMarkRun) {
            const QString text = block.text();
            for (const qsizetype at : lineBreaks(text))
                positions.push_back(block.position() + int(at));
        }
        if (block == last)
            break;
    }
    // From the end, so each position still stands where it was found.
    for (auto at = positions.rbegin(); at != positions.rend(); ++at) {
        cursor.setPosition(*at);
        cursor.insertBlock(continuationOf(cursor.block()), cursor.charFormat());
    }
}

} // namespace

Reading setHtml(QTextDocument &document, const QString &html)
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
    const bool readsOneWay = tagsReadOneWay(whole);
    std::optional<QString> flat;
    if (!readsOneWay) {
        document.setPlainText(html);
    } else {
        flat = flattenCostlyTables(whole);
        document.setHtml((flat ? *flat : whole) + QStringLiteral("</ul></ol></li>"));
    }
    // Long lines show as several blocks, and are written back as the lines they are.
    // Reading is nothing the user can undo.
    const bool undoable = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    breakLongLines(cursor, document.begin(), document.lastBlock());
    cursor.endEditBlock();
    document.setUndoRedoEnabled(undoable);
    if (!readsOneWay)
        return Reading::asText;
    return flat ? Reading::simplified : Reading::asWritten;
}

void tidyInserted(QTextDocument &document, int from, int to, bool continued)
{
    const int end = std::max(0, document.characterCount() - 1);
    to = std::clamp(to, 0, end);
    from = std::clamp(from, 0, to);
    const QTextBlock first = document.findBlock(from);
    QTextBlock last = document.findBlock(to);
    if (last.next().isValid())
        last = last.next();
    QTextCursor cursor(&document);
    cursor.joinPreviousEditBlock();
    if (continued && !first.blockFormat().boolProperty(continuesLine)) {
        QTextBlockFormat format = first.blockFormat();
        format.setProperty(continuesLine, true);
        cursor.setPosition(first.position());
        cursor.setBlockFormat(format);
    }
    // A block the text began is a line of its own, as is an empty line and the line
    // after it: what was typed or pasted there shows on lines of its own.
    bool afterEmpty = false;
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        const bool began = block.position() > from && block.position() <= to;
        if ((began || afterEmpty || block.length() == 1) && block.blockFormat().hasProperty(continuesLine)) {
            QTextBlockFormat format = block.blockFormat();
            format.clearProperty(continuesLine);
            cursor.setPosition(block.position());
            cursor.setBlockFormat(format);
        }
        afterEmpty = block.length() == 1;
        if (block == last)
            break;
    }
    breakLongLines(cursor, first, last);
    cursor.endEditBlock();
}

} // namespace vorlune::app::NoteDocument
