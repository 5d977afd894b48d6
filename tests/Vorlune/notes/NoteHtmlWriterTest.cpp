/*
 * Checks the HTML writer by reading its output back with Qt and comparing that document with the
 * one written. A writer is bound to one document; it is either asked for the whole HTML at once,
 * or started, advanced in time slices until it says it is done, and then emptied of its result.
 * Equality is judged on the raw text and on what Qt itself writes of both documents, so the
 * writer's own HTML may differ from Qt's. Further tests cover spaces, control characters, size,
 * and edits between or during writings.
 */
#include "Vorlune/notes/NoteHtmlWriter.h"

#include "Vorlune/notes/NoteDocument.h"
#include "core/tracking/Checklist.h"

#include <QBuffer>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

using namespace vorlune;
using app::NoteHtmlWriter;

namespace {

// What Qt writes of a document: every text, style and structure it keeps.
QString asQtWrites(const QTextDocument &document)
{
    return document.toHtml();
}

std::unique_ptr<QTextDocument> read(const QString &html)
{
    auto document = std::make_unique<QTextDocument>();
    document->setHtml(html);
    return document;
}

// Written in slices of no time at all, as a busy main thread would write it.
QString writtenInSlices(NoteHtmlWriter &writer)
{
    // The order matters: start, advance until it returns true, then take the HTML.
    writer.start();
    // Even with no time given, a slice must get some work done, or this loop would not end.
    while (!writer.advance(std::chrono::nanoseconds(0))) {
    }
    return writer.takeHtml();
}

QString pngDataUri()
{
    // Encoded here, so the notes carry their image in the HTML and need no resource added to the
    // document.
    QImage picture(3, 2, QImage::Format_ARGB32);
    picture.fill(QColor(20, 200, 90));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

QString repeated(const QString &part, int times)
{
    QString all;
    // Works on a copy, so each round still finds its #: "word# " taken three times gives "word0
    // word1 word2 ". Any # in the part is replaced, one in a colour value too.
    for (int i = 0; i < times; ++i)
        all += QString(part).replace(QStringLiteral("#"), QString::number(i));
    return all;
}

// The name goes into the trace, to tell which note failed.
struct Note {
    const char *name;
    QString html;
    // Whether it is read as written, with no line too long to lay out at once.
    bool asWritten = true;
};

} // namespace

TEST(NoteHtmlWriterTest, EveryKindOfNoteReadsBackAsItWas)
{
    // With the numbers filled in this is 34,890 characters in one line.
    const QString longWords = repeated(QStringLiteral("word# "), 4000);
    // Each entry gathers structures that are easily lost: nested and lettered lists, cells
    // spanning rows and columns, a table in a cell, blank lines at the edges of preformatted text,
    // empty paragraphs, and characters that need escaping.
    const std::vector<Note> notes{
        {"styled paragraphs",
         QStringLiteral("<p>plain <b>bold</b> <i>italic</i> <u>under</u> <s>struck</s> "
                        "<span style=\"color:#ff0000; font-size:14pt; font-family:'Courier New'\">red</span> "
                        "<a href=\"https://example.org/?a=1&amp;b=2\">a link</a> x<sup>2</sup> "
                        "<span style=\"background-color:#ffff00\">marked</span></p>"
                        "<p align=\"center\">centred</p><p align=\"right\" dir=\"rtl\">right</p>"
                        "<p style=\"margin-left:30px; line-height:150%; text-indent:12px\">indented</p>"
                        "<h1>Title</h1><h3>Sub  spaced</h3><p>a   b\tc</p><p>a<br>b<br/>c</p>")},
        {"lists",
         QStringLiteral("<ul><li>one</li><li>two<ul><li>nested</li><li>nested 2</li></ul></li><li>three</li></ul>"
                        "<p>between</p><ol><li>first</li><li>second</li></ol>"
                        "<ol type=\"a\" start=\"3\"><li>c</li></ol><ul type=\"square\"><li>sq</li></ul>"
                        "<ul><li class=\"checked\">done</li><li class=\"unchecked\">to do</li></ul>")},
        {"tables",
         QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\" width=\"80%\">"
                        "<thead><tr><th>H1</th><th>H2</th><th>H3</th></tr></thead>"
                        "<tr><td colspan=\"2\">spans two</td><td rowspan=\"2\">tall</td></tr>"
                        "<tr><td width=\"30%\">a</td><td valign=\"top\"><p>b1</p><p><b>b2</b></p></td></tr></table>"
                        "<p>after</p><table><tr><td>outer<table border=\"2\"><tr><td>inner</td></tr></table>"
                        "</td><td></td></tr></table>")},
        {"preformatted",
         QStringLiteral("<p>before</p><pre>line one\n  indented\tand a tab\n\nafter a blank line\n"
                        "&lt;tag&gt; &amp; more</pre><p>after</p><pre>one line</pre><pre>\n\n</pre>")},
        {"checklist lines",
         QStringLiteral("<p>Groceries</p><p>") + Checklist::unchecked + QStringLiteral("Milk</p><p>")
             + Checklist::checked + QStringLiteral("Eggs \U0001F95A</p>")},
        {"empty paragraphs",
         QStringLiteral("<p>a</p><p style=\"-qt-paragraph-type:empty\"><br /></p><p></p><p>b</p>"
                        "<p style=\"-qt-paragraph-type:empty\"><br /></p>")},
        {"escapes", QStringLiteral("<p>a &lt;b&gt; &amp;amp; \"q\" 'a' &nbsp;x&nbsp;&nbsp;y \u00e9\u4e2d</p>")},
        {"image", QStringLiteral("<p>see <img src=\"") + pngDataUri()
                      + QStringLiteral("\" width=\"30\" height=\"20\" /> here</p><p><img src=\"") + pngDataUri()
                      + QStringLiteral("\" /></p>")},
        {"long lines", QStringLiteral("<p>") + longWords + QStringLiteral("</p><pre>") + longWords
                           + QStringLiteral("</pre>"),
         false},
        {"rule", QStringLiteral("<p>above</p><hr /><p>below</p>")},
    };
    for (const Note &note : notes) {
        SCOPED_TRACE(note.name);
        const auto original = read(note.html);
        // Holds a reference to the document, which therefore has to outlive the writer.
        NoteHtmlWriter writer(*original);
        const QString html = writtenInSlices(writer);
        EXPECT_TRUE(html.startsWith(QLatin1String("<html>"))) << html.left(200).toStdString();
        const auto back = read(html);
        // Raw text keeps non-breaking spaces and separators apart, which plain text would turn
        // into ordinary spaces and newlines.
        EXPECT_EQ(back->toRawText().toStdString(), original->toRawText().toStdString());
        // Text alone would miss a lost style or list; Qt's own HTML of both documents shows these
        // too.
        EXPECT_EQ(asQtWrites(*back).toStdString(), asQtWrites(*original).toStdString()) << html.left(3000).toStdString();
        // What is written reads back as itself.
        EXPECT_EQ(NoteHtmlWriter(*back).html().toStdString(), html.toStdString());
        // No tag that reads two ways, nothing the store refuses.
        if (note.asWritten) {
            // The empty document is a temporary that lives to the end of this statement, long
            // enough, as only the way of reading matters here.
            EXPECT_EQ(app::NoteDocument::setHtml(*read(QString()), html), app::NoteDocument::Reading::asWritten);
        }
    }
}

// Spaces a user typed read back where they were, whatever kind of block holds them.
TEST(NoteHtmlWriterTest, EverySpaceTypedInAnyKindOfBlockReadsBack)
{
    struct Kind {
        const char *name;
        // The block, its text "X" where the typing goes.
        QString html;
    };
    // HTML treats spaces differently by element, and a cell of one paragraph may be written
    // without a paragraph inside, so the kinds are tried one by one.
    const std::vector<Kind> kinds{
        {"paragraph", QStringLiteral("<p>X</p>")},
        {"list item", QStringLiteral("<ul><li>X</li><li>next</li></ul>")},
        {"checklist line", QStringLiteral("<p>") + Checklist::unchecked + QStringLiteral("X</p>")},
        {"checked list item", QStringLiteral("<ul><li class=\"checked\">X</li></ul>")},
        {"heading 1", QStringLiteral("<h1>X</h1>")},
        {"heading 2", QStringLiteral("<h2>X</h2><p>end</p>")},
        {"heading 3", QStringLiteral("<h3>X</h3>")},
        {"heading 4", QStringLiteral("<h4>X</h4>")},
        {"heading 5", QStringLiteral("<h5>X</h5>")},
        {"heading 6", QStringLiteral("<h6>X</h6>")},
        {"cell of one paragraph", QStringLiteral("<table border=\"1\"><tr><td>X</td><td>b</td></tr></table>")},
        {"cell of several paragraphs", QStringLiteral("<table><tr><td><p>X</p><p>second</p></td></tr></table>")},
        {"header cell", QStringLiteral("<table><thead><tr><th>X</th></tr></thead><tr><td>c</td></tr></table>")},
        {"preformatted", QStringLiteral("<pre>X\nnext line</pre>")},
        {"quote", QStringLiteral("<blockquote>X</blockquote>")},
    };
    // Runs at the start, in the middle and at the end, text of nothing but spaces, and a tab
    // beside a non-breaking space: plain HTML would fold or drop most of these.
    const QString texts[] = {
        QStringLiteral("  two  spaces,\tand a tab, \u00a0non-breaking\u00a0\u00a0ones  "),
        QStringLiteral("   "),
        QStringLiteral("\t \u00a0"),
    };
    for (const Kind &kind : kinds) {
        for (const QString &text : texts) {
            SCOPED_TRACE(kind.name);
            // Tabs are spelled out so the trace shows which text was typed.
            SCOPED_TRACE(QString(text).replace(u'\t', QStringLiteral("<tab>")).toStdString());
            const auto note = read(kind.html);
            // The search ignores case and takes the first match, so the X must come before any
            // other x in a kind, such as the one in "next".
            QTextCursor typing = note->find(QStringLiteral("X"));
            ASSERT_FALSE(typing.isNull());
            // The found X is selected, so the typing replaces it and takes on its place in the
            // block.
            typing.insertText(text);
            const QString html = NoteHtmlWriter(*note).html();
            // Plain text would hide a non-breaking space that came back as an ordinary one, hence
            // the raw text.
            EXPECT_EQ(read(html)->toRawText().toStdString(), note->toRawText().toStdString()) << html.toStdString();
        }
    }
}

TEST(NoteHtmlWriterTest, ControlCharactersAndImagesByNameAreWrittenSoTheyReadBack)
{
    QTextDocument note;
    QImage picture(4, 4, QImage::Format_ARGB32);
    picture.fill(QColor(200, 30, 90));
    note.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("pasted-1.png")), picture);
    QTextCursor cursor(&note);
    // Four control characters between letters, so that one lost or moved is seen, and a tab, which
    // may stand in HTML as it is.
    const QString controls = QStringLiteral("a") + QChar(0x01) + QStringLiteral("b") + QChar(0x1b)
        + QStringLiteral("c") + QChar(0x0b) + QStringLiteral("d") + QChar(0x0c) + QStringLiteral("e\tf");
    cursor.insertText(controls);
    QTextImageFormat image;
    image.setName(QStringLiteral("pasted-1.png"));
    cursor.insertImage(image);

    const QString html = NoteHtmlWriter(note).html();
    // Tab and newline are the only characters below the space allowed in the output; the others
    // have to be expressed some other way and still come back.
    EXPECT_FALSE(std::any_of(html.cbegin(), html.cend(), [](QChar c) { return c < u' ' && c != u'\t' && c != u'\n'; }));
    EXPECT_FALSE(html.contains(QStringLiteral("pasted-1.png")));
    EXPECT_TRUE(html.contains(QStringLiteral("data:image/png;base64,")));
    const auto back = read(html);
    // An image counts as one character in the text, the object replacement character, at the place
    // where it was inserted.
    EXPECT_EQ(back->toRawText(), controls + QChar::ObjectReplacementCharacter);
}

TEST(NoteHtmlWriterTest, WhatIsWrittenIsAboutAsLargeAsTheHtmlItWasReadFrom)
{
    const QString line = QStringLiteral("the quiet river runs past an old mill where children gather stones #");
    struct Case {
        const char *name;
        QString html;
        // The largest allowed growth as a factor; a fixed 1,200 characters come on top for what is
        // written once per note.
        double most;
    };
    // Many small, equal parts, so anything written needlessly for each of them adds up.
    const std::vector<Case> cases{
        {"preformatted", QStringLiteral("<pre>") + repeated(line + u'\n', 3000) + QStringLiteral("</pre>"), 1.06},
        {"paragraphs", repeated(QStringLiteral("<p>") + line + QStringLiteral("</p>\n"), 3000), 1.06},
        {"tables",
         QStringLiteral("<p>A paragraph of its own style first</p>") + repeated(QStringLiteral("<table border=\"1\">")
                      + repeated(QStringLiteral("<tr>") + repeated(QStringLiteral("<td>cell text</td>"), 5)
                                     + QStringLiteral("</tr>"),
                                 6)
                      + QStringLiteral("</table>\n"),
                  100),
         1.25},
    };
    for (const Case &size : cases) {
        SCOPED_TRACE(size.name);
        const auto original = read(size.html);
        const QString html = NoteHtmlWriter(*original).html();
        // For the paragraphs, 235,890 characters may grow by 6 % and 1,200, about 15,350 in all.
        // Over 3,000 paragraphs that is some 5 characters each, so repeating a style on every one
        // would fail.
        EXPECT_LE(double(html.size()), size.html.size() * size.most + 1200) << html.left(2000).toStdString();
        // Small is not enough: the shorter HTML must still carry the same styles and structure.
        EXPECT_EQ(asQtWrites(*read(html)).toStdString(), asQtWrites(*original).toStdString());
    }
}

TEST(NoteHtmlWriterTest, ANoteWrittenAgainAfterEditsReadsBackAsItIsNow)
{
    const auto note = read(QStringLiteral("<p>alpha beta</p><pre>one\ntwo\nthree</pre><ul><li>item</li></ul>"
                                          "<table><tr><td>cell</td></tr></table><p>omega</p>"));
    // One writer serves all the steps below, so anything it keeps from one writing to the next has
    // to follow the edits.
    NoteHtmlWriter writer(*note);
    // Writes the note as it is now and compares it with the live document, not with the source.
    // The HTML is returned for checks on its wording.
    const auto check = [&](const char *step) {
        SCOPED_TRACE(step);
        const QString html = writtenInSlices(writer);
        EXPECT_EQ(asQtWrites(*read(html)).toStdString(), asQtWrites(*note).toStdString()) << html.toStdString();
        return html;
    };
    check("as read");
    QTextCursor cursor(note.get());
    // Into the middle of a word: "alpha" becomes "alpXha".
    cursor.setPosition(3);
    cursor.insertText(QStringLiteral("X"));
    check("a letter typed");
    cursor.setPosition(2);
    // Selects the p, which Y replaces: "alYXha". The length of the note does not change, so a
    // change has to be noticed by other means.
    cursor.setPosition(3, QTextCursor::KeepAnchor);
    cursor.insertText(QStringLiteral("Y"));
    check("a letter replaced by another");
    cursor.setPosition(0);
    cursor.setPosition(5, QTextCursor::KeepAnchor);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.mergeCharFormat(bold);
    check("made bold");
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    cursor.mergeBlockFormat(centred);
    check("centred");
    // Takes back the centring through the document's own history, not through a cursor.
    note->undo();
    check("undone");
    note->redo();
    check("redone");
    // Block 2 is "two", the middle line of the preformatted text: the split leaves "t" and "wo",
    // both still inside it.
    cursor.setPosition(note->findBlockByNumber(2).position() + 1);
    cursor.insertBlock();
    check("a line split");
    cursor.deletePreviousChar();
    check("lines joined again");
    cursor.movePosition(QTextCursor::End);
    // A line separator breaks the line within the same block, unlike a newline, which would begin
    // a new one.
    cursor.insertText(QStringLiteral("\u2028end"));
    check("a line break at the end");
    // A style no paragraph has any longer is not written again.
    cursor.select(QTextCursor::Document);
    // Replaces the whole selection, list and table included, with text in a default format; the
    // block format is reset separately, as it would otherwise stay centred.
    cursor.insertText(QStringLiteral("only"), QTextCharFormat());
    cursor.setBlockFormat(QTextBlockFormat());
    const QString plain = check("all but one plain line removed");
    EXPECT_FALSE(plain.contains(QStringLiteral("font-weight:700"))) << plain.toStdString();
    EXPECT_FALSE(plain.contains(QStringLiteral("align"))) << plain.toStdString();
}

TEST(NoteHtmlWriterTest, AChangeWhileWritingStartsTheWritingAgain)
{
    const auto note = read(repeated(QStringLiteral("<p>paragraph #</p>"), 200));
    NoteHtmlWriter writer(*note);
    writer.start();
    // Has to be unfinished after one slice, or the edit below would not fall into the middle of a
    // writing; 200 paragraphs see to that.
    EXPECT_FALSE(writer.advance(std::chrono::nanoseconds(0)));
    // A new cursor stands at the start, in a part that may already have been written.
    QTextCursor(note.get()).insertText(QStringLiteral("first "));
    // Starting again drops what was written so far; the result must be the changed note, whole and
    // without a part of the old one.
    writer.start();
    while (!writer.advance(std::chrono::nanoseconds(0))) {
    }
    const auto back = read(writer.takeHtml());
    EXPECT_EQ(back->toRawText(), note->toRawText());
}
