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

QImage imageOf(const QTextDocument &document)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat()) {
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
    picture.fill(Qt::transparent);
    picture.setPixelColor(1, 1, QColor(200, 30, 90));

    QTextDocument note;
    note.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("pasted-1.png")), picture);
    QTextCursor cursor(&note);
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
    EXPECT_EQ(Checklist::progress(reopened.toPlainText()), (Checklist::Progress{1, 2}));
    const QImage back = imageOf(reopened).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back, picture);
    // Saved again unchanged, the text is the same to the byte.
    EXPECT_EQ(app::NoteDocument::html(reopened), html);
}

TEST(NoteDocumentTest, ANoteCutShortInsideItsFirstListItemOpens)
{
    for (const char *html : {"<ul><li>", "<ol><li", "<ul><li><", "<html><body><ul><li class=\"x\"",
                             "<ul><li><span title='", "<ul><li><meta na'=\""}) {
        QTextDocument note;
        app::NoteDocument::setHtml(note, QString::fromUtf8(html));
        EXPECT_TRUE(note.toPlainText().trimmed().isEmpty()) << html;
    }
    // Tags that readers split differently: the note shows as it is written.
    for (const char *html : {"<html><ul><li<head><meta name=\"", "<ul><li t\" <",
                             "<ul><li=\"><<", "<ul><li title=\"a\">Milk<!-- x -->"}) {
        QTextDocument note;
        app::NoteDocument::setHtml(note, QString::fromUtf8(html));
        EXPECT_EQ(note.toPlainText(), QString::fromUtf8(html));
    }
    QTextDocument list;
    app::NoteDocument::setHtml(list, QStringLiteral("<ul><li>Milk</li><li>Eggs</li></ul><p>After</p>"));
    EXPECT_EQ(list.toPlainText(), QStringLiteral("Milk\nEggs\nAfter"));
}

namespace {

// How deep the document's tables nest.
int tableDepth(const QTextFrame &frame)
{
    int deepest = 0;
    for (const QTextFrame *child : frame.childFrames())
        deepest = std::max(deepest, tableDepth(*child) + (qobject_cast<const QTextTable *>(child) ? 1 : 0));
    return deepest;
}

QStringList lines(const QTextDocument &document)
{
    QStringList all;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        all << block.text();
    return all;
}

QString nestedTables(int depth)
{
    return QStringLiteral("<table><tr><td>").repeated(depth) + QStringLiteral("x")
        + QStringLiteral("</td></tr></table>").repeated(depth);
}

} // namespace

TEST(NoteDocumentTest, ANoteThatWouldHoldTheProgramUpIsSimplifiedAndKeepsAllItsText)
{
    using app::NoteDocument::Reading;
    const QString words = QStringLiteral("word ").repeated(5'000);
    const QString marks = QStringLiteral("a") + QString(QChar(0x0301)).repeated(1'000);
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
        {QStringLiteral("<p>") + words + QStringLiteral("</p>"), Reading::simplified, 0},
        {QStringLiteral("<pre>") + QStringLiteral("x").repeated(1'000'000) + QStringLiteral("</pre>"),
         Reading::simplified, 0},
        {QStringLiteral("<p>") + marks + QStringLiteral("</p>"), Reading::simplified, 0},
        {QStringLiteral("<p class=\"a>x</p>"), Reading::asText, 0},
        {QStringLiteral("a < b <d ") + words, Reading::asText, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.html.left(60).toStdString());
        QTextDocument note;
        EXPECT_EQ(app::NoteDocument::setHtml(note, c.html), c.reading);
        EXPECT_EQ(tableDepth(*note.rootFrame()), c.tableDepth);
        const QStringList shown = lines(note);
        for (const QString &line : shown) {
            EXPECT_LE(line.size(), app::NoteDocument::maxLineLength);
            EXPECT_LE(line.count(QChar(0x0301)), app::NoteDocument::maxMarkRun);
        }
        // Broken lines hold the whole text, in order.
        const QString joined = shown.join(QString());
        if (c.html.contains(words)) {
            EXPECT_TRUE(joined.contains(words.trimmed()));
        }
        if (c.html.contains(marks)) {
            EXPECT_EQ(joined, marks);
        }
        if (c.html.contains(u'x') && c.reading != Reading::asText) {
            EXPECT_TRUE(joined.contains(u'x'));
        }
    }
}
