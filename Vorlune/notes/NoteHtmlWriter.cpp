/*
 * Turns a rich text document into HTML whose styles are gathered into classes in the head. The
 * markup is learned from Qt: a small sample document with a marker character is written by
 * toHtml(), and what stands around the marker is cut out and cached by format index. start()
 * prepares the head, advance() walks the root frame in slices of time and appends to one output
 * string, and takeHtml() hands the text over; html() does all three in a row. withClass() adds
 * rules while the body is being written, so the head is settled only at the end. Shortened
 * paragraph and span tags are used where reading them back gives what Qt's own markup gives.
 */
#include "Vorlune/notes/NoteHtmlWriter.h"

#include "Vorlune/notes/NoteDocument.h"

#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextList>
#include <QTextTable>

#include <atomic>

namespace vorlune::app {

namespace {

using Clock = std::chrono::steady_clock;

// Stands for the text in the documents Qt writes to show how it writes a style: a
// character of the private use area, which no markup holds.
constexpr QChar marker(0xE000);
// Those documents hold no image resource: the images are written from the note's own.
constexpr int itemsBetweenClockReads = 16;

// A paragraph's HTML as last written, kept with the paragraph; what it was written
// from tells whether it still holds.
class WrittenBlock final : public QTextBlockUserData {
public:
    // The writer that wrote it: the classes named are its own.
    quint64 writer = 0;
    // innerHtml() reuses the stored text only when all these values and the writer's serial match.
    // A fresh object matches nothing: serials start at 1 and tags ids at 0.
    int revision = -1;
    int length = -1;
    int tagsId = -1;
    // A hash over the tags id and the format index and length of each fragment, so a restyled word
    // is noticed even when the length of the block stays the same.
    size_t signature = 0;
    // The inside of the paragraph only; its own tags are added by writeBlock(), since they depend
    // on the neighbours.
    QString html;
};

// Whether two formats read the same: a property one leaves out equals the other's
// when that is the type's default (no margin reads as a margin of 0), and the link
// of a paragraph to its list is left out.
bool sameFormat(const QTextFormat &a, const QTextFormat &b)
{
    if (a.type() != b.type())
        return false;
    // Gives the keys of both formats. The values do not matter here, as each side is asked again
    // in the loop.
    QMap<int, QVariant> all = a.properties();
    all.insert(b.properties());
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        // The index is a number within one document, so the same list can have another one in the
        // other document.
        if (it.key() == QTextFormat::ObjectIndex)
            continue;
        const QVariant x = a.property(it.key());
        const QVariant y = b.property(it.key());
        if (x == y)
            continue;
        // A missing property is an invalid variant. A top margin of 0 on the other side equals the
        // default double and passes; a margin of 12 does not, and the formats differ.
        if (!x.isValid() && y == QVariant(y.metaType()))
            continue;
        if (!y.isValid() && x == QVariant(x.metaType()))
            continue;
        return false;
    }
    return true;
}

// Copies the text in stretches: `run` is where the part not yet copied starts. For "a<b", i = 1
// sends out "a", then the entity, and sets run to 2; the append after the loop adds "b".
void appendEscaped(QString &out, QStringView text)
{
    qsizetype run = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Below 0x20 only the tab stays as it is. 0x2028 is the line separator Qt uses for a line
        // break inside a paragraph. Quotes need no entity, as this text goes between tags and not
        // into attributes.
        const bool plain = c >= 0x20 ? c != u'<' && c != u'>' && c != u'&' && c != 0x2028 : c == u'\t';
        if (plain)
            continue;
        out += text.mid(run, i - run);
        run = i + 1;
        switch (c) {
        case u'<':
            out += QLatin1String("&lt;");
            break;
        case u'>':
            out += QLatin1String("&gt;");
            break;
        case u'&':
            out += QLatin1String("&amp;");
            break;
        case 0x2028:
            out += QLatin1String("<br />");
            break;
        default:
            // The notes store reads no file with a control character in it.
            out += QLatin1String("&#") + QString::number(int(c)) + u';';
        }
    }
    out += text.mid(run);
}

// The tag's name, lower case: "p" of `<p style="…">`.
QString tagName(QStringView tag)
{
    // Starts after the "<". A closing tag gives an empty name, because its "/" stops the scan at
    // once; imageHtml() relies on that to pass over closing spans.
    qsizetype end = 1;
    while (end < tag.size() && tag[end].isLetterOrNumber())
        ++end;
    return tag.mid(1, end - 1).toString().toLower();
}

// Where the tag opening at or after `from` starts and ends; {-1, -1} when none does.
std::pair<qsizetype, qsizetype> nextTag(const QString &html, qsizetype from)
{
    const qsizetype start = html.indexOf(u'<', from);
    if (start < 0)
        return {-1, -1};
    // A tag that never closes gives a valid start with an end of -1, so callers test the end and
    // not the start.
    return {start, NoteDocument::tagEnd(html, start)};
}

// The paragraph style of the tag that Qt writes on every paragraph: margins and indents.
bool isPlainParagraphStyle(const QString &style)
{
    // The style that passes here may become the one rule for every "p", so a single other
    // declaration, such as a colour, rules it out.
    static const QStringList names{QStringLiteral("margin-top"),  QStringLiteral("margin-bottom"),
                                   QStringLiteral("margin-left"), QStringLiteral("margin-right"),
                                   QStringLiteral("-qt-block-indent"), QStringLiteral("text-indent")};
    const QStringList declarations = style.split(u';', Qt::SkipEmptyParts);
    for (const QString &declaration : declarations) {
        // The part before the first colon. Pieces of nothing but spaces, which the split leaves
        // in, are passed over by the test that follows.
        const QString name = declaration.section(u':', 0, 0).trimmed();
        if (!declaration.trimmed().isEmpty() && !names.contains(name))
            return false;
    }
    return true;
}

// Counts in base 26 with "a" as zero: 0 gives "a", 25 gives "z", 26 gives "ba". Different numbers
// give different names, made of the letters a to z only, which is what the scan in headRules()
// expects.
QString className(qsizetype number)
{
    QString name;
    do {
        name.prepend(QChar(char16_t(u'a' + number % 26)));
        number /= 26;
    } while (number > 0);
    return name;
}

QTextDocument *emptyLike(const QTextDocument &document)
{
    // The caller owns the copy. The default font goes with it because Qt writes that font into the
    // body tag; with another one the samples would not show the styles as this document has them.
    auto *copy = new QTextDocument;
    copy->setDefaultFont(document.defaultFont());
    return copy;
}

} // namespace

// How paragraphs of one style are written: the tags around them and what Qt writes
// to show each style of text in them.
struct NoteHtmlWriter::Tags {
    // The formats are kept so that spanFor() can build the same paragraph again for each new text
    // style. The link to a list is taken out of the block format, and the list's format is held
    // beside it.
    QTextBlockFormat blockFormat;
    QTextCharFormat blockCharFormat;
    std::optional<QTextListFormat> listFormat;
    bool empty = false;
    // As Qt writes them, and as written here.
    QString qtOpen;
    // Shortened to a class where that reads back the same. It can change back to qtOpen when the
    // first text style is tested, so read it only after innerHtml() has run.
    QString open;
    // Empty for a rule, which has no closing tag.
    QString close;
    // What an empty paragraph holds.
    QString emptyHtml;
    // Whether the tags read back as Qt's own do; else Qt's own are written.
    std::optional<bool> tested;
    // Consecutive paragraphs of these tags share one element, a line each.
    std::optional<bool> linesJoin;
    // The only paragraph of a table's cell goes without these tags.
    std::optional<bool> bareInCell;
};

// What stands before and after text of one character format in paragraphs of one tags id. Both
// parts are empty where the paragraph's element already gives the text its look.
struct NoteHtmlWriter::Span {
    QString prefix;
    QString suffix;
};

// The state of one run. It outlives a single advance() call, so a run can stop between two items
// and go on later.
struct NoteHtmlWriter::Walk {
    // Goes over the root frame only. A table or other frame inside it is one step, written whole
    // by recursion.
    QTextFrame::iterator at;
    // Counts the steps of the root frame, so that the clock is read at every sixteenth only.
    int items = 0;
    // The closing tags of the paragraph written last, while its element is open.
    QString close;
    // The tags id whose element a following paragraph may still join; -1 when the next one has to
    // open its own.
    int openTagsId = -1;
    // The items of each list written so far.
    QHash<const QTextList *, int> listItems;
};

NoteHtmlWriter::NoteHtmlWriter(const QTextDocument &document) : m_document(document)
{
    // Cached paragraphs stay on the document's blocks after a writer is gone, and another writer
    // numbers its classes differently. The serial keeps writers from using each other's text, and
    // the atomic gives them different serials even when they are made on several threads.
    static std::atomic<quint64> writers{0};
    m_serial = ++writers;
}

// Defined here because destroying the owned Walk and Tags objects needs their complete types.
NoteHtmlWriter::~NoteHtmlWriter() = default;

// Begins a run anew. The output and the walk are reset, while tags, spans, classes and rules
// learned in earlier runs stay and are used again. m_head and m_bodyTag must be set before the
// first paragraph is written, as readsAlike() builds its test documents from them.
void NoteHtmlWriter::start()
{
    // The head and body as Qt writes them for this document, but for the mark of its
    // own rich text: read with it, lines of preformatted text run together.
    const std::unique_ptr<QTextDocument> empty(emptyLike(m_document));
    // The root frame's format and the title are the parts of the document that show in the head
    // and body tag, so the empty sample gets them too.
    empty->rootFrame()->setFrameFormat(m_document.rootFrame()->frameFormat());
    empty->setMetaInformation(QTextDocument::DocumentTitle,
                              m_document.metaInformation(QTextDocument::DocumentTitle));
    QString html = empty->toHtml();
    html.remove(QStringLiteral("<meta name=\"qrichtext\" content=\"1\" />"));
    // What stands before the html tag is dropped. When that tag is not found, -1 becomes 0 and the
    // head starts at the beginning of the text.
    const qsizetype htmlStart = std::max<qsizetype>(html.indexOf(QLatin1String("<html")), 0);
    const qsizetype styleEnd = html.indexOf(QLatin1String("</style>"));
    const qsizetype bodyStart = html.indexOf(QLatin1String("<body"));
    const qsizetype bodyEnd = bodyStart < 0 ? -1 : NoteDocument::tagEnd(html, bodyStart);
    // Without both marks the text cannot be cut, so a plain head takes its place. In both cases
    // m_head ends inside the open style element and m_bodyTag begins by closing it, which lets
    // rules be put in between.
    if (styleEnd < 0 || bodyEnd < 0) {
        m_head = QStringLiteral("<html><head><style type=\"text/css\">\n");
        m_bodyTag = QStringLiteral("</style></head><body>");
    } else {
        m_head = html.mid(htmlStart, styleEnd - htmlStart);
        m_bodyTag = html.mid(styleEnd, bodyEnd + 1 - styleEnd);
    }
    // Qt keeps the spaces of paragraphs and list items only; a heading and a cell
    // written without a paragraph in it keep theirs by this rule.
    m_head += QLatin1String("h1, h2, h3, h4, h5, h6, td, th { white-space: pre-wrap; }\n");
    m_walk = std::make_unique<Walk>();
    m_walk->at = m_document.rootFrame()->begin();
    m_result.clear();
    // The head as it stands now goes first: when the body needs no other rules, as
    // it mostly does, the text is whole without being copied at the end.
    m_startRules = headRules();
    m_out = m_head + u'\n' + m_startRules + m_bodyTag + u'\n';
    // Marks where the body begins in m_out, so that advance() can scan it for class names and move
    // it behind another set of rules.
    m_bodyStart = m_out.size();
    m_writing = true;
}

// Drops the unfinished text but keeps what was learned about styles, so the next start() is
// quicker. An advance() after this returns true at once, with no result of the cancelled run to
// take.
void NoteHtmlWriter::cancel()
{
    m_walk.reset();
    m_out.clear();
    m_writing = false;
}

// Returns true when the text is whole and false when the time is used up; call it again to go on.
// The clock is read after every 16 items, so a call can overrun its budget, by a whole large table
// for instance, but even a budget of zero moves the walk on.
bool NoteHtmlWriter::advance(std::chrono::nanoseconds budget)
{
    if (!m_writing)
        return true;
    const Clock::time_point until = Clock::now() + budget;
    Walk &walk = *m_walk;
    while (!walk.at.atEnd()) {
        if (QTextFrame *frame = walk.at.currentFrame())
            writeFrame(frame, m_out);
        else
            writeBlock(walk.at.currentBlock(), m_out);
        // Moves on before the clock is read, so a run that stops here does not write the same item
        // twice.
        ++walk.at;
        if (++walk.items % itemsBetweenClockReads == 0 && Clock::now() >= until)
            return false;
    }
    // The last paragraph's closing tag is still held back at this point.
    closeElement(m_out);
    // A view into m_out, so m_out must not change before the last use of `body`.
    const QStringView body = QStringView(m_out).sliced(m_bodyStart);
    const QString rules = headRules(body);
    // Holds when the body names exactly the classes known at the start, as in a later run over
    // unchanged styles. A first run that meets new styles goes the other way and is put together
    // again.
    if (rules == m_startRules) {
        m_out += QLatin1String("</body></html>");
        m_result = std::move(m_out);
    } else {
        m_result.clear();
        // The 16 covers the 14 characters of the two closing tags and the two line breaks.
        m_result.reserve(m_head.size() + rules.size() + m_bodyTag.size() + body.size() + 16);
        m_result += m_head;
        m_result += u'\n';
        m_result += rules;
        m_result += m_bodyTag;
        m_result += u'\n';
        m_result += body;
        m_result += QLatin1String("</body></html>");
    }
    m_out = QString();
    m_walk.reset();
    m_writing = false;
    return true;
}

// Moves the text out, so it can be taken once for each run.
QString NoteHtmlWriter::takeHtml()
{
    return std::move(m_result);
}

QString NoteHtmlWriter::html()
{
    start();
    // Half of the largest duration, about 146 years: adding the full one to the present time would
    // overflow. The call therefore runs to the end and its result need not be looked at.
    advance(std::chrono::nanoseconds::max() / 2);
    return takeHtml();
}

// Without a body it gives every rule known so far, as start() and readsAlike() need; with one,
// only the rules whose classes the body names.
QString NoteHtmlWriter::headRules(std::optional<QStringView> body) const
{
    // The classes the body names: a style that was written once and that no paragraph
    // has any longer is left out.
    QSet<QStringView> named;
    if (body) {
        // Hides the marker character of the same name. withClass() writes class names without
        // quotes, so a name ends at the first character that is not a to z. Text in the note that
        // looks like such an attribute at most keeps a rule that is not needed.
        static constexpr QLatin1StringView marker(" class=");
        for (qsizetype at = body->indexOf(marker); at >= 0; at = body->indexOf(marker, at)) {
            at += marker.size();
            qsizetype end = at;
            while (end < body->size() && body->at(end) >= u'a' && body->at(end) <= u'z')
                ++end;
            named.insert(body->sliced(at, end - at));
            at = end;
        }
    }
    QString rules;
    if (!m_paragraphRule.isEmpty())
        rules += QLatin1String("p {") + m_paragraphRule + QLatin1String("}\n");
    // A rule's place in m_rules is its class's number, so rules may only be added at the end;
    // removing or moving one would give the later ones the wrong names.
    for (size_t index = 0; index < m_rules.size(); ++index) {
        if (!body || named.contains(className(qsizetype(index))))
            rules += m_rules[index];
    }
    return rules;
}

// Writes the closing tag that writeBlock() held back. A second call adds nothing, as the text is
// cleared, so callers may close without knowing whether anything is open.
void NoteHtmlWriter::closeElement(QString &out)
{
    Walk &walk = *m_walk;
    out += walk.close;
    walk.close.clear();
    walk.openTagsId = -1;
}

void NoteHtmlWriter::writeFrame(QTextFrame *frame, QString &out)
{
    // A table or frame cannot stand inside the paragraph before it, so that one is closed first. A
    // frame that is no table gets no tags of its own; its contents are written in its place.
    closeElement(out);
    if (auto *table = qobject_cast<QTextTable *>(frame))
        writeTable(table, out);
    else
        writeFrameContents(frame->begin(), out);
    closeElement(out);
}

void NoteHtmlWriter::writeFrameContents(QTextFrame::iterator it, QString &out)
{
    for (; !it.atEnd(); ++it) {
        if (QTextFrame *frame = it.currentFrame())
            writeFrame(frame, out);
        else
            writeBlock(it.currentBlock(), out);
    }
    // Closes the last paragraph of a cell before writeTable() writes the end of the cell.
    closeElement(out);
}

void NoteHtmlWriter::writeTable(QTextTable *table, QString &out)
{
    const QTextTableFormat format = table->format();
    // The samples below have a single cell. Column widths and header rows are taken out of their
    // format, because they are written for each table further down and would otherwise stick to
    // the cached tags.
    QTextTableFormat shown = format;
    shown.clearColumnWidthConstraints();
    shown.setHeaderRowCount(0);
    QString &tableTag = m_tableTags[table->formatIndex()];
    if (tableTag.isEmpty()) {
        const std::unique_ptr<QTextDocument> sample(emptyLike(m_document));
        QTextCursor(sample.get()).insertTable(1, 1, shown);
        const QString html = sample->toHtml();
        const qsizetype start = html.indexOf(QLatin1String("<table"));
        const qsizetype end = start < 0 ? -1 : NoteDocument::tagEnd(html, start);
        tableTag = end < 0 ? QStringLiteral("<table>") : withClass(html.mid(start, end + 1 - start));
    }
    out += tableTag;
    const QList<QTextLength> widths = format.columnWidthConstraints();
    // A column's width is written once, at the first cell that spans that column alone; a cell
    // over several columns cannot say how wide each one is.
    std::vector<bool> widthWritten(std::size_t(std::max(table->columns(), 0)), false);
    const int headerRows = std::min(format.headerRowCount(), table->rows());
    for (int row = 0; row < table->rows(); ++row) {
        if (row == 0 && headerRows > 0)
            out += QLatin1String("<thead>");
        out += QLatin1String("\n<tr>");
        for (int column = 0; column < table->columns(); ++column) {
            const QTextTableCell cell = table->cellAt(row, column);
            // Qt returns a spanning cell for every place it covers. A cell at column 0 spanning
            // two columns is found again at column 1, where its own column, 0, does not match, so
            // it is written once.
            if (cell.row() != row || cell.column() != column)
                continue;
            // The table's format fills the upper 32 bits and the cell's the lower. The cast to 32
            // bits first keeps a negative index from spilling into the upper half.
            const quint64 key = (quint64(quint32(table->formatIndex())) << 32) | quint32(cell.tableCellFormatIndex());
            QString &cellTag = m_cellTags[key];
            if (cellTag.isEmpty()) {
                const std::unique_ptr<QTextDocument> sample(emptyLike(m_document));
                QTextTable *one = QTextCursor(sample.get()).insertTable(1, 1, shown);
                QTextCharFormat cellFormat = cell.format();
                // Spans are written as attributes for each cell below, so the sample's tag is
                // asked for without them.
                cellFormat.clearProperty(QTextFormat::TableCellRowSpan);
                cellFormat.clearProperty(QTextFormat::TableCellColumnSpan);
                one->cellAt(0, 0).setFormat(cellFormat);
                const QString html = sample->toHtml();
                const qsizetype start = html.indexOf(QLatin1String("<td"));
                const qsizetype end = start < 0 ? -1 : NoteDocument::tagEnd(html, start);
                cellTag = end < 0 ? QStringLiteral("<td>") : withClass(html.mid(start, end + 1 - start));
            }
            QString attributes;
            if (cell.columnSpan() == 1 && std::size_t(column) < widthWritten.size() && !widthWritten[column]
                && column < widths.size()) {
                widthWritten[column] = true;
                const QTextLength width = widths.at(column);
                // A percentage length of 25 gives "25%", a fixed one the bare number; a variable
                // length gives no width at all.
                if (width.type() == QTextLength::PercentageLength)
                    attributes += QStringLiteral(" width=\"%1%\"").arg(width.rawValue());
                else if (width.type() == QTextLength::FixedLength)
                    attributes += QStringLiteral(" width=\"%1\"").arg(width.rawValue());
            }
            if (cell.columnSpan() > 1)
                attributes += QStringLiteral(" colspan=\"%1\"").arg(cell.columnSpan());
            if (cell.rowSpan() > 1)
                attributes += QStringLiteral(" rowspan=\"%1\"").arg(cell.rowSpan());
            // The first three characters are the "<td", so the cell's own attributes go in between
            // the name and the cached class.
            out += QStringView(cellTag).left(3);
            out += attributes;
            out += QStringView(cellTag).mid(3);
            // A false result means that nothing was written yet, so the contents can go out the
            // usual way.
            if (!writeCellParagraph(cell, tableTag, cellTag, out))
                writeFrameContents(cell.begin(), out);
            out += QLatin1String("</td>");
        }
        out += QLatin1String("</tr>");
        // With two header rows this closes the head after row 1. With none it never holds, as row
        // + 1 is at least 1.
        if (row + 1 == headerRows)
            out += QLatin1String("</thead>");
    }
    out += QLatin1String("</table>\n");
}

bool NoteHtmlWriter::writeCellParagraph(const QTextTableCell &cell, const QString &tableTag, const QString &cellTag,
                                        QString &out)
{
    // A cell of one plain paragraph holds its text without the paragraph's tags, when
    // it reads back the same without them.
    QTextFrame::iterator it = cell.begin();
    if (it.atEnd() || it.currentFrame())
        return false;
    const QTextBlock block = it.currentBlock();
    // Moving the iterator on shows whether the cell holds a second block. A list item needs its
    // list around it, and an empty paragraph has no first fragment to test with below.
    if (!(++it).atEnd() || block.textList() || block.length() <= 1)
        return false;
    int tagsId = -1;
    const Tags &tags = tagsFor(block, tagsId);
    // Headings and preformatted text have a meaning that would be lost without their tag.
    if (tags.close != QLatin1String("</p>"))
        return false;
    // Runs before the test below, because the first text style can still change tags.open.
    const QString inner = innerHtml(block, tags, tagsId);
    Tags &shown = *m_tags[std::size_t(tagsId)];
    // Tested once for each tags id, with the cell and text style met first, since each test reads
    // two whole documents; later cells use the answer.
    if (!shown.bareInCell) {
        const QTextBlock::iterator first = block.begin();
        const QTextCharFormat format = first.fragment().charFormat();
        const Span &span = spanFor(block, tags, tagsId, first.fragment().charFormatIndex(), format);
        const QString text = span.prefix + marker + span.suffix;
        const QString row = tableTag + QLatin1String("<tr>") + cellTag;
        shown.bareInCell = readsAlike(row + text + QLatin1String("</td></tr></table>"),
                                      row + tags.open + text + tags.close + QLatin1String("</td></tr></table>"), block);
    }
    if (!*shown.bareInCell)
        return false;
    out += inner;
    return true;
}

void NoteHtmlWriter::writeBlock(const QTextBlock &block, QString &out)
{
    // The empty paragraph that stands at each side of a table is the table's own, and
    // comes back with it.
    if (block.length() <= 1) {
        // Qt marks the start and the end of a frame or cell with the characters 0xFDD0 and 0xFDD1.
        // The clamp keeps the first block of the document from asking for position -1.
        const QChar before = m_document.characterAt(std::max(block.position() - 1, 0));
        if (before == QChar(0xFDD0) || before == QChar(0xFDD1))
            return;
    }
    Walk &walk = *m_walk;
    int tagsId = -1;
    const Tags &tags = tagsFor(block, tagsId);
    // Must come before joinOf() and before tags.open is written: a text style met for the first
    // time settles whether lines join and may put Qt's own opening tag back.
    const QString inner = innerHtml(block, tags, tagsId);
    QTextList *list = block.textList();
    const Join join = joinOf(block, tags, tagsId);
    switch (join) {
    // Nothing goes between the pieces, so a long line shown in several blocks is stored as one.
    case Join::sameLine:
        break;
    // Inside preformatted text a line break alone starts the next paragraph.
    case Join::nextLine:
        out += u'\n';
        break;
    case Join::newElement:
        out += walk.close;
        out += u'\n';
        // Written with the list's first item, as Qt writes it.
        if (list && !walk.listItems.contains(list))
            out += listTag(*list);
        out += tags.open;
        // Held back and not written, so that the next paragraph can still go into this element.
        walk.close = tags.close;
        break;
    }
    out += inner;
    // A piece of a line stands in the element its line opened.
    if (join != Join::sameLine)
        walk.openTagsId = tagsId;
    if (list) {
        // Counts the items written. When the count reaches that of the list, the list's end joins
        // the held back closing tag: for a list of three, the third item closes both itself and
        // the list.
        const int written = ++walk.listItems[list];
        if (written == list->count())
            walk.close += QLatin1String("</") + tagName(listTag(*list)) + u'>';
        // A list item is not shared, so whatever follows opens an element of its own.
        walk.openTagsId = -1;
    }
}

NoteHtmlWriter::Join NoteHtmlWriter::joinOf(const QTextBlock &block, const Tags &tags, int tagsId) const
{
    // Asked first, because a piece belongs to its line whatever tags it has itself.
    if (NoteDocument::continuesLineBefore(block))
        return Join::sameLine;
    // An untested linesJoin counts as no. Empty paragraphs have a tags id of their own, so one
    // between two lines also ends the shared element.
    if (!block.textList() && !tags.empty && m_walk->openTagsId == tagsId && tags.linesJoin.value_or(false))
        return Join::nextLine;
    return Join::newElement;
}

const QString &NoteHtmlWriter::listTag(const QTextList &list)
{
    QString &tag = m_listTags[list.formatIndex()];
    if (tag.isEmpty()) {
        const std::unique_ptr<QTextDocument> sample(emptyLike(m_document));
        QTextCursor(sample.get()).createList(list.format());
        const QString html = sample->toHtml();
        const qsizetype body = html.indexOf(QLatin1String("<body"));
        // In a sample that holds only a list, the first tag after the body's is the list's.
        const auto [start, end] = nextTag(html, body < 0 ? 0 : NoteDocument::tagEnd(html, body));
        tag = end < 0 ? QStringLiteral("<ul>") : withClass(html.mid(start, end + 1 - start));
    }
    return tag;
}

const NoteHtmlWriter::Tags &NoteHtmlWriter::tagsFor(const QTextBlock &block, int &id)
{
    QTextList *list = block.textList();
    const bool empty = block.length() <= 1;
    // readsAlike() only looks the list's tag up, so it has to be cached before the tests below
    // run.
    if (list)
        listTag(*list);
    // Whether the paragraph is empty is part of the key, as Qt writes other contents for an empty
    // one. No list counts as -1.
    const TagsKey key{block.blockFormatIndex(), block.charFormatIndex(), list ? list->formatIndex() : -1, empty};
    if (const auto found = m_tagIds.constFind(key); found != m_tagIds.cend()) {
        id = *found;
        return *m_tags[std::size_t(id)];
    }
    auto tags = std::make_unique<Tags>();
    tags->blockFormat = block.blockFormat();
    // The index points to a list of the note, which the sample does not have; createList() below
    // makes one there.
    tags->blockFormat.clearProperty(QTextFormat::ObjectIndex);
    tags->blockCharFormat = block.charFormat();
    if (list)
        tags->listFormat = list->format();
    tags->empty = empty;
    const std::unique_ptr<QTextDocument> sample(emptyLike(m_document));
    QTextCursor cursor(sample.get());
    cursor.setBlockFormat(tags->blockFormat);
    cursor.setBlockCharFormat(tags->blockCharFormat);
    if (tags->listFormat)
        cursor.createList(*tags->listFormat);
    // An empty paragraph gets no marker, so that Qt writes its form for an empty one.
    if (!empty)
        cursor.insertText(QString(marker), tags->blockCharFormat);
    const QString html = sample->toHtml();
    const qsizetype body = html.indexOf(QLatin1String("<body"));
    auto [start, end] = nextTag(html, body < 0 ? 0 : NoteDocument::tagEnd(html, body));
    // The first tag found was the list's; the item's own comes after it.
    if (list && end >= 0)
        std::tie(start, end) = nextTag(html, end);
    if (end < 0) {
        tags->qtOpen = QStringLiteral("<p>");
    } else {
        tags->qtOpen = html.mid(start, end + 1 - start);
    }
    const QString name = tagName(tags->qtOpen);
    // A rule, <hr />, holds nothing and needs no closing.
    if (name != QLatin1String("hr"))
        tags->close = QLatin1String("</") + name + u'>';
    if (empty && !tags->close.isEmpty()) {
        const qsizetype innerStart = end + 1;
        const qsizetype innerEnd = html.indexOf(tags->close, innerStart);
        if (innerEnd >= innerStart)
            tags->emptyHtml = html.mid(innerStart, innerEnd - innerStart);
    }
    tags->open = withClass(tags->qtOpen);
    if (empty) {
        // An empty paragraph never reaches spanFor(), which tests the tags of the others, so its
        // tags are tested here.
        tags->tested = readsAlike(tags->open + tags->emptyHtml + tags->close,
                                  tags->qtOpen + tags->emptyHtml + tags->close, block);
        if (!*tags->tested)
            tags->open = tags->qtOpen;
    }
    // The id is the place in m_tags. The vector holds pointers, so a reference to a Tags object
    // stays good while the vector grows.
    id = int(m_tags.size());
    m_tags.push_back(std::move(tags));
    m_tagIds.insert(key, id);
    return *m_tags.back();
}

// Gives what goes between the paragraph's tags, from the block's stored copy when nothing it
// depends on has changed, else piece by piece, storing it again.
QString NoteHtmlWriter::innerHtml(const QTextBlock &block, const Tags &tags, int tagsId)
{
    if (tags.empty)
        return tags.emptyHtml;
    size_t signature = size_t(tagsId);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        signature = qHashMulti(signature, fragment.charFormatIndex(), fragment.length());
    }
    // The cast is right only while the blocks of the note carry no user data of another class.
    auto *written = static_cast<WrittenBlock *>(block.userData());
    if (written && written->writer == m_serial && written->revision == block.revision() && written->length == block.length()
        && written->tagsId == tagsId && written->signature == signature)
        return written->html;
    QString html;
    bool keep = true;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QTextCharFormat format = fragment.charFormat();
        const QString text = fragment.text();
        if (format.isImageFormat()) {
            const QTextImageFormat image = format.toImageFormat();
            // An image not yet read shows by its name until it is.
            keep = keep && NoteDocument::isDataUri(image.name());
            const QString tag = imageHtml(block, format);
            // Neighbouring images of the same format form one fragment with a character for each,
            // so the tag is repeated: three characters give three images.
            for (qsizetype i = 0; i < text.size(); ++i)
                html += tag;
            continue;
        }
        const Span &span = spanFor(block, tags, tagsId, fragment.charFormatIndex(), format);
        html += span.prefix;
        appendEscaped(html, text);
        html += span.suffix;
    }
    if (keep) {
        // A stored object that is out of date, or another writer's, is filled anew. A new one
        // belongs to the document once it is set, and the copied QTextBlock is there because the
        // block passed in is const.
        if (!written) {
            written = new WrittenBlock;
            QTextBlock(block).setUserData(written);
        }
        written->writer = m_serial;
        written->revision = block.revision();
        written->length = block.length();
        written->tagsId = tagsId;
        written->signature = signature;
        written->html = html;
    }
    return html;
}

QString NoteHtmlWriter::imageHtml(const QTextBlock &block, const QTextCharFormat &format)
{
    QTextImageFormat image = format.toImageFormat();
    // The name is changed in a copy of the format only; the note keeps its own name for the image.
    if (!NoteDocument::isDataUri(image.name())) {
        const QString uri = NoteDocument::imageDataUri(m_document, image.name());
        if (!uri.isEmpty())
            image.setName(uri);
    }
    const std::unique_ptr<QTextDocument> sample(emptyLike(m_document));
    QTextCursor cursor(sample.get());
    cursor.setBlockCharFormat(block.charFormat());
    cursor.insertImage(image);
    const QString html = sample->toHtml();
    const qsizetype body = html.indexOf(QLatin1String("<body"));
    const auto [openStart, openEnd] = nextTag(html, body < 0 ? 0 : NoteDocument::tagEnd(html, body));
    // The last closing tag before the body's end is the paragraph's; what stands between it and
    // the opening tag is the image with any spans around it.
    const qsizetype close = html.lastIndexOf(QLatin1String("</"), html.lastIndexOf(QLatin1String("</body>")) - 1);
    if (openEnd < 0 || close <= openEnd)
        return {};
    QString inner = html.mid(openEnd + 1, close - openEnd - 1);
    // Spans around the image are named by classes as every other span is.
    QString out;
    qsizetype copied = 0;
    for (auto [start, end] = nextTag(inner, 0); end >= 0; std::tie(start, end) = nextTag(inner, end)) {
        // Image tags and closing tags are left for the next copy, unchanged.
        if (tagName(QStringView(inner).mid(start)) != QLatin1String("span"))
            continue;
        out += QStringView(inner).mid(copied, start - copied);
        out += withClass(inner.mid(start, end + 1 - start));
        copied = end + 1;
    }
    out += QStringView(inner).mid(copied);
    return out;
}

const NoteHtmlWriter::Span &NoteHtmlWriter::spanFor(const QTextBlock &block, const Tags &tags, int tagsId,
                                                    int formatIndex, const QTextCharFormat &format)
{
    // The same text style can need other markup in another kind of paragraph, a heading for
    // instance, so the tags id is half of the key.
    const quint64 key = (quint64(quint32(tagsId)) << 32) | quint32(formatIndex);
    if (const auto found = m_spans.constFind(key); found != m_spans.cend())
        return *found;
    // The same object as `tags`, but open to change; what is set here shows through the caller's
    // reference too.
    Tags &shown = *m_tags[std::size_t(tagsId)];
    const std::unique_ptr<QTextDocument> sample(emptyLike(m_document));
    QTextCursor cursor(sample.get());
    cursor.setBlockFormat(tags.blockFormat);
    cursor.setBlockCharFormat(tags.blockCharFormat);
    if (tags.listFormat)
        cursor.createList(*tags.listFormat);
    cursor.insertText(QString(marker), format);
    const QString html = sample->toHtml();
    const qsizetype at = html.indexOf(marker);
    // The last character of the paragraph's opening tag before the marker: a tag of 20 characters
    // at 100 gives 119, and the prefix starts at 120.
    const qsizetype openEnd = html.lastIndexOf(tags.qtOpen, at) < 0
        ? -1
        : html.lastIndexOf(tags.qtOpen, at) + tags.qtOpen.size() - 1;
    const qsizetype closeStart = html.indexOf(tags.close, at);
    Span qt;
    // When one of the parts is not found, prefix and suffix stay empty and the text is written
    // without a span.
    if (at >= 0 && openEnd >= 0 && closeStart >= 0) {
        qt.prefix = html.mid(openEnd + 1, at - openEnd - 1);
        qt.suffix = html.mid(at + 1, closeStart - at - 1);
    }
    Span span;
    const auto namedByClass = [this](const QString &part) {
        QString out;
        qsizetype copied = 0;
        for (auto [start, end] = nextTag(part, 0); end >= 0; std::tie(start, end) = nextTag(part, end)) {
            out += QStringView(part).mid(copied, start - copied);
            out += withClass(part.mid(start, end + 1 - start));
            copied = end + 1;
        }
        out += QStringView(part).mid(copied);
        return out;
    };
    span.prefix = namedByClass(qt.prefix);
    // Holds closing tags only, which have no style to turn into a class.
    span.suffix = qt.suffix;
    const auto body = [&](const QString &open, const Span &candidate, int lines) {
        QString html = open;
        for (int line = 0; line < lines; ++line) {
            if (line > 0)
                html += u'\n';
            html += candidate.prefix + marker + candidate.suffix;
        }
        return html + tags.close;
    };
    const QString qtBody = body(shown.qtOpen, qt, 1);
    // The paragraph's tag is tested with the first text style met. If it fails, Qt's own tag is
    // used for every paragraph of these tags from then on.
    if (!shown.tested) {
        shown.tested = readsAlike(body(shown.open, span, 1), qtBody, block);
        if (!*shown.tested)
            shown.open = shown.qtOpen;
    }
    // Each further style is tested by itself, so one that does not read back alike falls back
    // alone.
    if (!*shown.tested || !readsAlike(body(shown.open, span, 1), qtBody, block))
        span = qt;
    // A span that only says what the paragraph's element gives its text anyway goes.
    const bool oneSpan = span.prefix.startsWith(QLatin1String("<span")) && span.prefix.count(u'<') == 1
        && span.suffix == QLatin1String("</span>");
    // Limited to a single span, so that a link, which has a tag of its own, is not dropped.
    if (oneSpan && readsAlike(body(shown.open, {}, 1), qtBody, block))
        span = {};
    // Three lines are tested, so that one has a neighbour on both sides. They must read as the
    // three separate paragraphs Qt would write, and only preformatted text outside lists is tried.
    if (!shown.linesJoin) {
        shown.linesJoin = !tags.listFormat && tags.close == QLatin1String("</pre>")
            && readsAlike(body(shown.open, span, 3), qtBody + u'\n' + qtBody + u'\n' + qtBody, block);
    }
    return *m_spans.insert(key, span);
}

// Reads both bodies with Qt and compares them block by block and fragment by fragment. That takes
// two whole documents, so callers keep the answers.
bool NoteHtmlWriter::readsAlike(const QString &body, const QString &qtBody, const QTextBlock &block) const
{
    QString listOpen;
    if (const QTextList *list = block.textList())
        listOpen = m_listTags.value(list->formatIndex());
    const auto read = [&](const QString &part) {
        std::unique_ptr<QTextDocument> sample(emptyLike(m_document));
        // Every rule so far goes in, among them any that withClass() has just added for the tag
        // under test.
        sample->setHtml(m_head + u'\n' + headRules() + m_bodyTag + listOpen + part + QLatin1String("</body></html>"));
        return sample;
    };
    const std::unique_ptr<QTextDocument> written = read(body);
    const std::unique_ptr<QTextDocument> qt = read(qtBody);
    QTextBlock one = written->begin();
    QTextBlock other = qt->begin();
    for (; one.isValid() && other.isValid(); one = one.next(), other = other.next()) {
        // Only whether both blocks are in a list is compared; the lists themselves belong to
        // different documents.
        if (one.text() != other.text() || !sameFormat(one.blockFormat(), other.blockFormat())
            || !sameFormat(one.charFormat(), other.charFormat()) || !one.textList() != !other.textList())
            return false;
        auto it = one.begin(), otherIt = other.begin();
        for (; !it.atEnd() && !otherIt.atEnd(); ++it, ++otherIt) {
            if (it.fragment().text() != otherIt.fragment().text()
                || !sameFormat(it.fragment().charFormat(), otherIt.fragment().charFormat()))
                return false;
        }
        // One side has more fragments, so the text is split into styles differently.
        if (!it.atEnd() || !otherIt.atEnd())
            return false;
    }
    // Both must end together: three lines that ran into one block would leave blocks over on the
    // other side.
    return !one.isValid() && !other.isValid();
}

// Replaces a tag's style attribute by a class and records the rule for it. A tag with no style, or
// with a class already, comes back as it is.
QString NoteHtmlWriter::withClass(const QString &tag)
{
    const qsizetype at = tag.indexOf(QLatin1String(" style=\""));
    if (at < 0 || tag.contains(QLatin1String(" class=")))
        return tag;
    // Eight is the length of the text searched for, from its leading space to the opening quote.
    const qsizetype valueStart = at + 8;
    const qsizetype valueEnd = tag.indexOf(u'"', valueStart);
    if (valueEnd < 0)
        return tag;
    const QString style = tag.mid(valueStart, valueEnd - valueStart);
    const bool paragraph = tagName(tag) == QLatin1String("p");
    // The first plain paragraph style becomes the rule for "p" and is not replaced later, since
    // paragraphs already written without a class depend on it.
    if (paragraph && m_paragraphRule.isEmpty() && isPlainParagraphStyle(style))
        m_paragraphRule = style;
    QString named;
    if (paragraph && style == m_paragraphRule) {
        named = tag.left(at) + tag.mid(valueEnd + 1);
    } else {
        // The same style text gets the same class whatever the tag is. An empty name means a new
        // style, numbered by the rules so far, so that headRules() finds the rule under the same
        // number.
        QString &name = m_classes[style];
        if (name.isEmpty()) {
            name = className(qsizetype(m_rules.size()));
            m_rules.push_back(u'.' + name + QLatin1String(" {") + style + QLatin1String("}\n"));
        }
        named = tag.left(at) + QLatin1String(" class=") + name + tag.mid(valueEnd + 1);
    }
    return named;
}

} // namespace vorlune::app
