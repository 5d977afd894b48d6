/*
 * Checks how a note is read into a text document, shown, and written back as HTML. Reading answers
 * with the way it took: as written, simplified, or as plain text. Lines too long to lay out are
 * shown as several blocks, some marked as continuing the one before, and writing joins them again.
 * The tests compare the result with the source text, with limits the code under test publishes,
 * and with what Qt makes of the same HTML. Text inserted later has to be passed to tidyInserted
 * before blocks and marks are right again.
 */
#include "Vorlune/notes/NoteDocument.h"

#include "core/tracking/Checklist.h"
#include "core/tracking/NotesStore.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>
#include <gtest/gtest.h>

#include <algorithm>

using namespace vorlune;

namespace {

// Finds the first image by walking the fragments of each block, since an image is a character
// whose format names a resource. Gives a null image when the document has none.
QImage imageOf(const QTextDocument &document)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat()) {
                // The resource may be held as a decoded image or as the encoded bytes, so both are
                // handled.
                const QVariant resource =
                    document.resource(QTextDocument::ImageResource, QUrl(format.toImageFormat().name()));
                if (resource.canConvert<QImage>())
                    return resource.value<QImage>();
                return QImage::fromData(resource.toByteArray());
            }
        }
    }
    return {};
}

} // namespace

TEST(NoteDocumentTest, NoteWithChecklistAndImageSurvivesTheNotesStore)
{
    QImage picture(3, 2, QImage::Format_ARGB32);
    // Transparent but for one coloured pixel, so a lost alpha channel or a shifted pixel shows in
    // the comparison.
    picture.fill(Qt::transparent);
    picture.setPixelColor(1, 1, QColor(200, 30, 90));

    QTextDocument note;
    // The picture is known by name in this document alone; the written note has to carry the data
    // itself to survive a reopening.
    note.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("pasted-1.png")), picture);
    QTextCursor cursor(&note);
    // Each newline starts a block, so the two checklist marks stand at the start of their lines,
    // and the image gets the last line to itself.
    cursor.insertText(QStringLiteral("Groceries\n") + Checklist::unchecked + QStringLiteral("Milk\n")
                      + Checklist::checked + QStringLiteral("Eggs \U0001F95A\n"));
    QTextImageFormat image;
    image.setName(QStringLiteral("pasted-1.png"));
    cursor.insertImage(image);

    const QString html = app::NoteDocument::html(note);
    EXPECT_FALSE(html.contains(QStringLiteral("pasted-1.png")));
    EXPECT_TRUE(html.contains(QStringLiteral("data:image/png;base64,")));

    QTemporaryDir folder;
    NotesStore store(folder.path());
    ASSERT_TRUE(store.saveContent(html, QStringLiteral("primary:6F1C")));
    const QString loaded = store.loadContent(QStringLiteral("primary:6F1C"));
    EXPECT_EQ(loaded, html);

    QTextDocument reopened;
    app::NoteDocument::setHtml(reopened, loaded);
    EXPECT_EQ(reopened.toPlainText(), note.toPlainText());
    // One line checked of two: Eggs is done, Milk is not.
    EXPECT_EQ(Checklist::progress(reopened.toPlainText()), (Checklist::Progress{1, 2}));
    // Images of different formats compare as unequal, so the decoded one is brought to the format
    // of the original first.
    const QImage back = imageOf(reopened).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back, picture);
    // Saved again unchanged, the text is the same to the byte.
    EXPECT_EQ(app::NoteDocument::html(reopened), html);
}

TEST(NoteDocumentTest, ANoteCutShortInsideItsFirstListItemOpens)
{
    // Each of these ends inside the first item, some in the middle of a tag or an attribute. None
    // holds text, so nothing of the markup may show.
    for (const char *html : {"<ul><li>", "<ol><li", "<ul><li><", "<html><body><ul><li class=\"x\"",
                             "<ul><li><span title='", "<ul><li><meta na'=\""}) {
        QTextDocument note;
        app::NoteDocument::setHtml(note, QString::fromUtf8(html));
        // Trimmed, because the empty item may still leave blank text behind.
        EXPECT_TRUE(note.toPlainText().trimmed().isEmpty()) << html;
    }
    // Tags that readers split differently: the note shows as it is written.
    for (const char *html : {"<html><ul><li<head><meta name=\"", "<ul><li t\" <",
                             "<ul><li=\"><<", "<ul><li title=\"a\">Milk<!-- x -->"}) {
        QTextDocument note;
        app::NoteDocument::setHtml(note, QString::fromUtf8(html));
        EXPECT_EQ(note.toPlainText(), QString::fromUtf8(html));
    }
    // A complete list must still be read as a list, not caught by the handling of broken ones.
    QTextDocument list;
    app::NoteDocument::setHtml(list, QStringLiteral("<ul><li>Milk</li><li>Eggs</li></ul><p>After</p>"));
    EXPECT_EQ(list.toPlainText(), QStringLiteral("Milk\nEggs\nAfter"));
}

namespace {

// How deep the document's tables nest.
int tableDepth(const QTextFrame &frame)
{
    // The frame passed in is not counted itself, and a frame that is no table adds nothing but is
    // still searched. For a table in a table the inner call gives 1 and the outer one 2; without
    // tables the result is 0.
    int deepest = 0;
    for (const QTextFrame *child : frame.childFrames())
        deepest = std::max(deepest, tableDepth(*child) + (qobject_cast<const QTextTable *>(child) ? 1 : 0));
    return deepest;
}

QStringList lines(const QTextDocument &document)
{
    // One entry for each block as shown, so a long line that was broken up gives several.
    QStringList all;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        all << block.text();
    return all;
}

QString nestedTables(int depth)
{
    // The only text is the x in the innermost cell, which shows whether simplifying loses what
    // lies deepest.
    return QStringLiteral("<table><tr><td>").repeated(depth) + QStringLiteral("x")
        + QStringLiteral("</td></tr></table>").repeated(depth);
}

} // namespace

TEST(NoteDocumentTest, ANoteThatWouldHoldTheProgramUpShowsInPartsOrSimplifiedAndKeepsAllItsText)
{
    using app::NoteDocument::Reading;
    // 5 characters 5,000 times: one line of 25,000, with spaces to break at.
    const QString words = QStringLiteral("word ").repeated(5'000);
    // One letter carrying 1,000 combining accents, 1,001 characters in all; the limit on marks in
    // a row matters here, not the length of the line.
    const QString marks = QStringLiteral("a") + QString(QChar(0x0301)).repeated(1'000);
    // An input, the way it must be read, and how deep its tables nest afterwards. The tables of 25
    // columns sit on both sides of a limit: 40 rows make 1,000 cells and stay, 41 rows make 1,025
    // and are taken apart.
    struct Case {
        QString html;
        Reading reading;
        int tableDepth;
    } cases[] = {
        {QStringLiteral("<p>Milk</p><table><tr><td>a</td><td>b</td></tr></table>"), Reading::asWritten, 1},
        {nestedTables(app::NoteDocument::maxTableDepth), Reading::asWritten, app::NoteDocument::maxTableDepth},
        {nestedTables(200), Reading::simplified, app::NoteDocument::maxTableDepth},
        {QStringLiteral("<TABLE><tr><td>").repeated(6) + QStringLiteral("<b>x</b> y")
             + QStringLiteral("</td></tr></TABLE>").repeated(6),
         Reading::simplified, app::NoteDocument::maxTableDepth},
        // A table of many cells, and one whose cells nest: the first stays, the other two go.
        {QStringLiteral("<table>") + (QStringLiteral("<tr>") + QStringLiteral("<td>c</td>").repeated(25) + "</tr>").repeated(40)
             + QStringLiteral("</table>"),
         Reading::asWritten, 1},
        {QStringLiteral("<table>") + (QStringLiteral("<tr>") + QStringLiteral("<td>c</td>").repeated(25) + "</tr>").repeated(41)
             + QStringLiteral("</table>x"),
         Reading::simplified, 0},
        {QStringLiteral("<table><tr><td><table><tr><td><table>")
             + QStringLiteral("<tr><td>c</td><td>c</td></tr>").repeated(130) + QStringLiteral("</table>x</table></table>"),
         Reading::simplified, 0},
        {QStringLiteral("<p>") + words + QStringLiteral("</p>"), Reading::asWritten, 0},
        {QStringLiteral("<pre>") + QStringLiteral("x").repeated(1'000'000) + QStringLiteral("</pre>"),
         Reading::asWritten, 0},
        {QStringLiteral("<p>") + marks + QStringLiteral("</p>"), Reading::asWritten, 0},
        {QStringLiteral("<p class=\"a>x</p>"), Reading::asText, 0},
        {QStringLiteral("a < b <d ") + words, Reading::asText, 0},
    };
    for (const Case &c : cases) {
        // Shortened, since one of the inputs is a million characters long.
        SCOPED_TRACE(c.html.left(60).toStdString());
        QTextDocument note;
        EXPECT_EQ(app::NoteDocument::setHtml(note, c.html), c.reading);
        EXPECT_EQ(tableDepth(*note.rootFrame()), c.tableDepth);
        const QStringList shown = lines(note);
        for (const QString &line : shown) {
            // Holds for every way of reading, plain text included: what is shown never has a line
            // over the limits.
            EXPECT_LE(line.size(), app::NoteDocument::maxLineLength);
            EXPECT_LE(line.count(QChar(0x0301)), app::NoteDocument::maxMarkRun);
        }
        // Broken lines hold the whole text, in order.
        const QString joined = shown.join(QString());
        if (c.html.contains(words)) {
            EXPECT_TRUE(joined.contains(words.trimmed()));
        }
        if (c.html.contains(marks)) {
            // Equal, not just contained: the breaks between the marks may add nothing to the text.
            EXPECT_EQ(joined, marks);
        }
        if (c.html.contains(u'x') && c.reading != Reading::asText) {
            EXPECT_TRUE(joined.contains(u'x'));
        }
    }
}

namespace {

// The blocks of the document that continue the line before them.
QList<int> continuations(const QTextDocument &document)
{
    QList<int> marked;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // The mark belongs to the later block of a pair, so the first block of a line is never
        // listed.
        if (app::NoteDocument::continuesLineBefore(block))
            marked << block.blockNumber();
    }
    return marked;
}

QString styledSpans(int count)
{
    QString html = QStringLiteral("<p>");
    // Neighbours differ in style, so the characters cannot merge into longer fragments: a count of
    // 50,000 gives as many fragments of one character.
    for (int i = 0; i < count; ++i)
        html += i % 2 ? QStringLiteral("<b>b</b>") : QStringLiteral("<span style=\"color:#c03020\">r</span>");
    return html + QStringLiteral("</p>");
}

} // namespace

// A line too long to lay out at once shows as several blocks, and what is written of
// them is the one line it was: read again, the note is as Qt reads what was first read.
TEST(NoteDocumentTest, ALongLineShowsAsSeveralBlocksAndIsWrittenAsTheOneLineItIs)
{
    using app::NoteDocument::Reading;
    // 6 + 27 × 926 + 4 = 25,012 characters. The different first and last words show when an end of
    // the line is lost.
    const QString words = QStringLiteral("First ") + QStringLiteral("lorem ipsum dolor sit amet ").repeated(926)
        + QStringLiteral("Last");
    ASSERT_GT(words.size(), 25'000);
    const QString marks = QStringLiteral("a") + QString(QChar(0x0301)).repeated(1'000);
    const struct {
        const char *name;
        QString html;
        int blocks; // as shown
    } cases[] = {
        {"paragraph", QStringLiteral("<p>Before</p><p>") + words + QStringLiteral("</p><p>After</p>"), 5},
        {"preformatted", QStringLiteral("<pre>") + QStringLiteral("0123456789").repeated(2'500) + QStringLiteral("</pre>"), 3},
        {"combining marks", QStringLiteral("<p>") + marks + QStringLiteral("</p>"), 5},
        {"styled spans", styledSpans(50'000), 5},
        {"list item", QStringLiteral("<ul><li>Milk</li><li>") + words + QStringLiteral("</li><li>Eggs</li></ul>"), 5},
        {"table cell", QStringLiteral("<table><tr><td>") + words + QStringLiteral("</td><td>Next</td></tr></table>"), 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument note;
        ASSERT_EQ(app::NoteDocument::setHtml(note, c.html), Reading::asWritten);
        const QList<int> marked = continuations(note);
        // Without this the checks below could pass on a note that was never broken up.
        EXPECT_FALSE(marked.isEmpty());
        // A block's length counts its closing separator as well, hence one more than the limit on
        // text.
        for (QTextBlock block = note.begin(); block.isValid(); block = block.next())
            EXPECT_LE(block.length(), app::NoteDocument::maxLineLength + 1);

        // Written, it reads back as Qt read it.
        QTextDocument asRead;
        // The yardstick: Qt reads the source directly, so the long line is a single block here.
        asRead.setHtml(c.html);
        const QString written = app::NoteDocument::html(note);
        QTextDocument back;
        back.setHtml(written);
        EXPECT_EQ(back.blockCount(), asRead.blockCount());
        // Compared inside EXPECT_TRUE, so a failure does not print two very long strings.
        EXPECT_TRUE(back.toPlainText() == asRead.toPlainText());
        EXPECT_TRUE(back.toHtml() == asRead.toHtml());

        // Read again, it shows the same blocks and is written as Qt writes what it reads.
        QTextDocument again;
        EXPECT_EQ(app::NoteDocument::setHtml(again, written), Reading::asWritten);
        EXPECT_EQ(again.blockCount(), note.blockCount());
        // The same blocks are marked, so breaking a line does not depend on whether it was broken
        // before.
        EXPECT_EQ(continuations(again), marked);
        QTextDocument backAgain;
        backAgain.setHtml(app::NoteDocument::html(again));
        EXPECT_TRUE(backAgain.toHtml() == back.toHtml());
        // Reading is no step the user can undo.
        EXPECT_FALSE(again.isUndoAvailable());
    }
}

// Text put into a line shown as several blocks: a paste that makes a line long shows
// it in blocks too, a Return makes a line of its own, and the written note says so.
TEST(NoteDocumentTest, TextPutInALongLineKeepsItOneLineAndAReturnBreaksIt)
{
    // 27 characters 1,000 times, so 27,000 in one line.
    const QString words = QStringLiteral("lorem ipsum dolor sit amet ").repeated(1'000);
    QTextDocument note;
    app::NoteDocument::setHtml(note, QStringLiteral("<p>Start</p>"));
    QTextCursor cursor(&note);
    cursor.movePosition(QTextCursor::End);
    // Taken before the insertion: the range to tidy runs from here to where the cursor ends up.
    const int from = cursor.position();
    cursor.insertText(words);
    app::NoteDocument::tidyInserted(note, from, cursor.position(), false);
    EXPECT_EQ(note.blockCount(), 3);
    // The text went into the existing paragraph, so block 0 begins the line and the two new blocks
    // continue it.
    EXPECT_EQ(continuations(note), (QList<int>{1, 2}));
    // Counts lines as Qt sees them in the written HTML, where the marks on the blocks no longer
    // help.
    const auto paragraphs = [](const QString &html) {
        QTextDocument back;
        back.setHtml(html);
        return back.toPlainText().split(u'\n');
    };
    EXPECT_EQ(paragraphs(app::NoteDocument::html(note)), QStringList{QStringLiteral("Start") + words});

    // A Return inside a block that continues the line: the block it begins inherits
    // the block's format, and is a line of its own all the same.
    const QTextBlock second = note.findBlockByNumber(1);
    // Six characters stay in block 1 and the rest moves to a new block 2; the old block 2 becomes
    // block 3.
    const int at = second.position() + 6;
    cursor.setPosition(at);
    cursor.insertBlock();
    // A Return inserts one character, the block separator, so the range is one long. The last
    // argument is true for a Return and false for the paste above.
    app::NoteDocument::tidyInserted(note, at, at + 1, true);
    // Block 2 has lost the inherited mark and begins a line, which block 3 goes on continuing.
    // Written, blocks 0 and 1 are one line, 2 and 3 the other.
    EXPECT_EQ(continuations(note), (QList<int>{1, 3}));
    const QString whole = QStringLiteral("Start") + words;
    const QStringList lines = paragraphs(app::NoteDocument::html(note));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.join(QString()) == whole);
    EXPECT_TRUE(lines[0].endsWith(note.findBlockByNumber(1).text()));

    // A Return at the end of a block that continues: an empty line, and lines of their own around it.
    QTextDocument other;
    app::NoteDocument::setHtml(other, QStringLiteral("<p>") + words + QStringLiteral("</p>"));
    ASSERT_EQ(continuations(other), (QList<int>{1, 2}));
    QTextCursor end(other.findBlockByNumber(1));
    end.movePosition(QTextCursor::EndOfBlock);
    // Kept before the Return, which moves the cursor on.
    const int endAt = end.position();
    end.insertBlock();
    app::NoteDocument::tidyInserted(other, endAt, endAt + 1, true);
    const QStringList three = paragraphs(app::NoteDocument::html(other));
    ASSERT_EQ(three.size(), 3);
    // The empty block is a line of its own, and the block after it no longer continues anything;
    // otherwise there would be two lines, not three.
    EXPECT_TRUE(three[1].isEmpty());
    EXPECT_TRUE(three.join(QString()) == words);
}
