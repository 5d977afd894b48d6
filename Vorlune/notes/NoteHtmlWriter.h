#pragma once

#include <QHash>
#include <QHashFunctions>
#include <QTextFormat>
#include <QString>
#include <QTextFrame>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class QTextBlock;
class QTextDocument;
class QTextList;
class QTextTable;
class QTextTableCell;

namespace vorlune::app {

// Writes a note's document as compact HTML that Qt reads back to the same text and
// formatting: each style Qt would repeat on every paragraph and span is written once,
// as a rule of the head, and named by a class; consecutive lines of one preformatted
// style share one element; images go in as data URIs.
//
// It writes in slices, so a long note is written without holding the main thread: start(),
// then advance() until it says done, then takeHtml(). Each paragraph's HTML is kept
// with it in the document and written again only once the paragraph changed, so a note
// written before is written again quickly. A change of the document while a writing is
// under way makes that writing void: start again. The document must outlive the writer.
class NoteHtmlWriter {
public:
    explicit NoteHtmlWriter(const QTextDocument &document);
    ~NoteHtmlWriter();
    NoteHtmlWriter(const NoteHtmlWriter &) = delete;
    NoteHtmlWriter &operator=(const NoteHtmlWriter &) = delete;

    // Begins writing the document as it is now; a writing under way is dropped.
    void start();
    // Drops the writing under way.
    void cancel();
    // Writes on for about `budget`; true once the whole document is written.
    bool advance(std::chrono::nanoseconds budget);
    bool isWriting() const { return m_writing; }
    // The whole text once advance() said done; the writer is then idle.
    QString takeHtml();

    // The document written at once.
    QString html();

private:
    struct Tags;
    struct Span;
    struct Walk;

    // How a paragraph stands to the one written before it.
    enum class Join {
        // Closes the previous element and opens its own.
        newElement,
        // Another line of the same preformatted element.
        nextLine,
        // More of the same line, shown in pieces (NoteDocument::continuesLine).
        sameLine,
    };

    // How the block joins the one written before it.
    Join joinOf(const QTextBlock &block, const Tags &tags, int tagsId) const;
    void writeBlock(const QTextBlock &block, QString &out);
    void writeFrame(QTextFrame *frame, QString &out);
    void writeTable(QTextTable *table, QString &out);
    void writeFrameContents(QTextFrame::iterator it, QString &out);
    // Closes the element of the last paragraph written, and of its list when it ended it.
    void closeElement(QString &out);
    QString innerHtml(const QTextBlock &block, const Tags &tags, int tagsId);
    const Tags &tagsFor(const QTextBlock &block, int &id);
    const Span &spanFor(const QTextBlock &block, const Tags &tags, int tagsId, int formatIndex,
                        const QTextCharFormat &format);
    // The tag opening the list, written with its first item.
    const QString &listTag(const QTextList &list);
    QString imageHtml(const QTextBlock &block, const QTextCharFormat &format);
    // The tag with its style attribute named by a class, the style becoming a rule.
    QString withClass(const QString &tag);
    // The rules of the head; with `body`, only those of the classes it names.
    QString headRules(std::optional<QStringView> body = std::nullopt) const;
    // Whether the body reads back as Qt's own body does, in the block's list if it has one.
    bool readsAlike(const QString &body, const QString &qtBody, const QTextBlock &block) const;
    // Writes the text of a cell that holds one plain paragraph without its tags; false
    // when the cell is not so.
    bool writeCellParagraph(const QTextTableCell &cell, const QString &tableTag, const QString &cellTag,
                            QString &out);

    const QTextDocument &m_document;
    quint64 m_serial = 0;
    std::unique_ptr<Walk> m_walk;
    bool m_writing = false;
    QString m_out;
    QString m_result;
    // The rules the head held as the writing began, written ahead of the body, and where
    // the body begins.
    QString m_startRules;
    qsizetype m_bodyStart = 0;
    // The document's head and body tag, as Qt writes them for it.
    QString m_head;
    QString m_bodyTag;
    // Every style written as a rule, and its class.
    QHash<QString, QString> m_classes;
    std::vector<QString> m_rules;
    // The paragraph style written as the rule of <p> itself.
    QString m_paragraphRule;
    struct TagsKey {
        int blockFormat;
        int charFormat;
        int listFormat;
        bool empty;
        friend bool operator==(const TagsKey &, const TagsKey &) = default;
        friend size_t qHash(const TagsKey &key, size_t seed = 0)
        {
            return qHashMulti(seed, key.blockFormat, key.charFormat, key.listFormat, key.empty);
        }
    };
    QHash<TagsKey, int> m_tagIds;
    std::vector<std::unique_ptr<Tags>> m_tags;
    QHash<quint64, Span> m_spans;
    QHash<int, QString> m_tableTags;
    QHash<int, QString> m_cellTags;
    QHash<int, QString> m_listTags;
};

} // namespace vorlune::app
