/*
 * Drives the note panel and the nub panel with Qt events sent straight to their widgets, then
 * reads back the text, caret, callbacks and visible editor. The fixture builds a fresh panel for
 * each of its tests, and the small helpers set text, place the caret, click and press keys. For
 * long notes the checks compare three views of one document: its blocks, its lines as shown, and
 * its lines as its HTML reads back. The clipboard belongs to the whole application, so a test that
 * pastes from it fills it first. Switches between rich text and plain lines that follow an edit
 * are waited for, while those that follow a paste or a new document are expected at once.
 */
#include "Vorlune/notes/NoteDocument.h"
#include "Vorlune/notes/NotePanel.h"
#include "Vorlune/notes/NubPanel.h"
#include "Vorlune/notes/NoteTextDocument.h"
#include "Vorlune/widgets/FakeAlerts.h"
#include "Vorlune/widgets/PasteGuard.h"
#include "core/tracking/Checklist.h"
#include "support/WaitUntil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <gtest/gtest.h>

using namespace vorlune;
using namespace vorlune::app;

namespace {

// Two characters, the box and a space, so in box + "Task" the item's own text starts at index 2
// and the end is 6.
const QString box = Checklist::unchecked;

class NotePanelTest : public testing::Test {
protected:
    // The panel has to be shown here: isVisible() is false for a child of a hidden window, and the
    // clicks need a laid-out editor to find their character.
    void SetUp() override
    {
        panel = std::make_unique<NotePanel>(QStringLiteral("primary:6F1C"), QStringLiteral("Mail"));
        // Only records the index. The text stays as it was, so a test can click the same box again
        // and still find it unchecked.
        panel->onChecklistToggle = [this](qsizetype index) { toggled << index; };
        panel->show();
    }

    // Starts a test from known text with the caret at its end. setPlainText also clears the undo
    // history, so a later undo can take back only what the test did after this call. It writes to
    // the rich editor, whichever editor is in view.
    void setText(const QString &text)
    {
        panel->richView()->setPlainText(text);
        caretAt(text.size());
    }

    void caretAt(int position)
    {
        // textCursor() hands out a copy. Moving it does nothing to the editor until it is set
        // back.
        QTextCursor cursor = panel->richView()->textCursor();
        cursor.setPosition(position);
        panel->richView()->setTextCursor(cursor);
    }

    int caret() const { return panel->richView()->textCursor().position(); }

    // Presses and releases the left button just inside the left side of a character.
    void clickAt(QPoint point, QEvent::Type press = QEvent::MouseButtonPress)
    {
        // A scroll area gets its mouse input through its viewport, so the events go there and the
        // point is in viewport coordinates.
        QWidget *viewport = panel->textView()->viewport();
        const QPointF global = viewport->mapToGlobal(QPointF(point));
        QMouseEvent down(press, QPointF(point), global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &down);
        // The buttons argument is the state after the event: left still held for the press, none
        // for the release.
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(point), global, Qt::LeftButton, Qt::NoButton,
                       Qt::NoModifier);
        QApplication::sendEvent(viewport, &up);
    }

    void clickOnCharacter(int index, QEvent::Type press = QEvent::MouseButtonPress)
    {
        // A cursor of its own on the document measures the place without moving the editor's
        // caret, which the callers check afterwards. cursorRect gives the caret's place left of
        // the character, and one pixel to the right lands on the character itself.
        QTextCursor cursor(panel->richView()->document());
        cursor.setPosition(index);
        const QRect place = panel->richView()->cursorRect(cursor);
        clickAt(QPoint(place.left() + 1, place.center().y()), press);
    }

    std::unique_ptr<NotePanel> panel;
    QList<qsizetype> toggled;
};

} // namespace

TEST_F(NotePanelTest, AClickOnABoxOrTheSpaceAfterItReportsTheBoxAndLeavesTheCaret)
{
    setText(QStringLiteral("Groceries\n") + box + QStringLiteral("Task"));
    for (const int index : {10, 11}) {
        SCOPED_TRACE(index);
        toggled.clear();
        // Index 3 is inside "Groceries", away from the box at 10 and the space at 11, so a click
        // that also moved the caret would show. The index reported is that of the character
        // clicked: 10 for the box, 11 for the space.
        caretAt(3);
        clickOnCharacter(index);
        EXPECT_EQ(toggled, QList<qsizetype>{index});
        EXPECT_EQ(caret(), 3);
    }
    // A quick second click is a second press.
    toggled.clear();
    // Qt sends a double click event in place of the second press, so a panel that handled only
    // MouseButtonPress would miss every other quick click.
    clickOnCharacter(10, QEvent::MouseButtonDblClick);
    EXPECT_EQ(toggled, QList<qsizetype>{10});
    EXPECT_EQ(caret(), 3);
}

TEST_F(NotePanelTest, ClicksElsewhereReachTheEditor)
{
    struct Row {
        const char *name;
        QString text;
        int index;
    };
    // Only a box at the start of a line with its space after it counts. Each index differs from
    // the end of its text, where setText leaves the caret, so finding the caret at the index means
    // that the click moved it there.
    const Row rows[] = {
        {"the item's own text", box + QStringLiteral("Task"), 2},
        {"a box without its space", QStringLiteral("\u2610Task"), 0},
        {"an indented box", QStringLiteral("  ") + box + QStringLiteral("Task"), 2},
        {"another kind of box", QStringLiteral("\u2612 Task"), 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        toggled.clear();
        setText(row.text);
        clickOnCharacter(row.index);
        EXPECT_TRUE(toggled.isEmpty());
        EXPECT_EQ(caret(), row.index);
    }

    // Below the last line: the caret goes to the end.
    toggled.clear();
    setText(box + QStringLiteral("Task"));
    // Starts the caret at 0, so that 6, the two characters of the box and the four of "Task", can
    // come only from the click.
    caretAt(0);
    clickAt(QPoint(20, panel->textView()->viewport()->height() - 5));
    EXPECT_TRUE(toggled.isEmpty());
    EXPECT_EQ(caret(), 6);
}

TEST_F(NotePanelTest, TheChecklistButtonTurnsTheCaretsLineIntoAnItemAndBack)
{
    struct Row {
        QString before;
        int caret;
        QString after;
    };
    // A checked item loses its box just as an unchecked one does, rather than becoming unchecked.
    // In the fourth row the second line starts at 5, so caret 7 is in "Milk" and "Eggs" must stay
    // as it is. An empty line becomes a bare box.
    const Row rows[] = {
        {QStringLiteral("Milk"), 2, box + QStringLiteral("Milk")},
        {box + QStringLiteral("Milk"), 4, QStringLiteral("Milk")},
        {Checklist::checked + QStringLiteral("Milk"), 0, QStringLiteral("Milk")},
        {QStringLiteral("Eggs\nMilk"), 7, QStringLiteral("Eggs\n") + box + QStringLiteral("Milk")},
        {QString(), 0, box},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.before.toStdString());
        setText(row.before);
        caretAt(row.caret);
        int changes = 0;
        // Connected after setText, so that only the button's own changes count, and disconnected
        // before the row ends: the lambda refers to a counter that lives for this row only, and
        // the next row's setText would call it again.
        const auto counting = QObject::connect(panel.get(), &NotePanel::textChanged, [&] { ++changes; });
        panel->checklistButton()->click();
        QObject::disconnect(counting);
        EXPECT_EQ(panel->richView()->toPlainText(), row.after);
        EXPECT_GE(changes, 1); // the change reaches whoever saves the note
    }
}

// Same start and result as the first row of the button test, with the key sent to the editor
// instead of a click on the button.
TEST_F(NotePanelTest, ControlShiftCTogglesTheLineAsTheButtonDoes)
{
    QApplication::setActiveWindow(panel.get());
    setText(QStringLiteral("Milk"));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QApplication::sendEvent(panel->textView(), &press);
    EXPECT_EQ(panel->richView()->toPlainText(), box + QStringLiteral("Milk"));
}

TEST_F(NotePanelTest, AnAppliedEditIsOneUndoStepAndARefusingEditorKeepsItsText)
{
    setText(box + QStringLiteral("Buy milk"));
    // Replaces the box character alone; the space after it stays, which makes the result
    // Checklist::checked plus the text. Replacing is a removal and an insertion, and a single undo
    // must take back both.
    panel->apply({{0, 1}, QStringLiteral("\u2611")});
    EXPECT_EQ(panel->text(), Checklist::checked + QStringLiteral("Buy milk"));
    panel->richView()->undo();
    EXPECT_EQ(panel->text(), box + QStringLiteral("Buy milk"));

    // Repeats the same edit on an editor that is read-only. The text must stay whole, not lose its
    // box with nothing put in its place.
    panel->richView()->setReadOnly(true);
    panel->apply({{0, 1}, QStringLiteral("\u2611")});
    EXPECT_EQ(panel->text(), box + QStringLiteral("Buy milk"));
}

TEST_F(NotePanelTest, TheDockButtonAsksToDock)
{
    int asked = 0;
    // Must pass quietly with no callback set, and must not be kept for later: two clicks, yet the
    // callback set between them counts one.
    panel->dockButton()->click(); // nobody listening yet
    panel->onDockRequested = [&] { ++asked; };
    panel->dockButton()->click();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(panel->checklistButton()->accessibleName(), QStringLiteral("Checklist item"));
    EXPECT_EQ(panel->dockButton()->accessibleName(), QStringLiteral("Dock"));
}

TEST_F(NotePanelTest, APastedPictureBecomesPartOfTheNote)
{
    QImage picture(4, 3, QImage::Format_ARGB32);
    picture.fill(QColor(20, 120, 200));
    auto *data = new QMimeData;
    data->setImageData(picture);
    // The clipboard takes ownership of the data, so it is not deleted here.
    QApplication::clipboard()->setMimeData(data);
    setText(QStringLiteral("Receipt: "));
    panel->richView()->paste();

    const QString html = NoteDocument::html(*panel->richView()->document());
    EXPECT_TRUE(html.contains(QStringLiteral("data:image/png;base64,")));
    // A separate document loads the HTML alone, so the picture can come only from the data written
    // into it, not from a resource held by the first document. In the raw text a picture is the
    // one character U+FFFC.
    QTextDocument reloaded;
    NoteDocument::setHtml(reloaded, html);
    EXPECT_EQ(reloaded.toRawText(), QStringLiteral("Receipt: \uFFFC"));
}

namespace {

// Short paragraphs, each with a word in bold, to at least `characters` characters.
QString paragraphs(qsizetype characters)
{
    // The size counted is that of the HTML, tags included, and the last paragraph is added whole.
    // Asked for 2,000, it writes ten paragraphs of 55 characters and 26 of 56, 2,006 in all, of
    // which about 1,500 are text. Twice the panel's limit therefore still gives text past the
    // limit.
    QString html;
    for (int n = 0; html.size() < characters; ++n)
        html += QStringLiteral("<p>para%1 some <b>words</b> here to fill the note up</p>").arg(n);
    return html;
}

// Whether the panel shows its note in the editor of plain lines, says so, and keeps
// the other editor out of sight.
testing::AssertionResult showsAsPlainLines(const NotePanel &panel, bool plainLines)
{
    // The label is found by its text among all the labels below the panel, so a change of that
    // wording has to be made here too.
    const QLabel *label = nullptr;
    for (const QLabel *each : panel.findChildren<QLabel *>()) {
        if (each->text() == QStringLiteral("Shown as plain lines"))
            label = each;
    }
    if (!label)
        return testing::AssertionFailure() << "no label for the plain lines";
    // The two editors are sibling classes. The cast gives both branches their common base, without
    // which the conditional has no type.
    QAbstractScrollArea *const expected =
        plainLines ? static_cast<QAbstractScrollArea *>(panel.plainView()) : panel.richView();
    // The flag, the editor handed out by textView() and what is really visible are checked
    // together, since the panel could change one and leave another behind. Exactly one editor may
    // be visible, and the label only beside the plain one.
    if (panel.showsPlainLines() != plainLines || panel.textView() != expected || !expected->isVisible()
        || panel.richView()->isVisible() == plainLines || panel.plainView()->isVisible() != plainLines
        || label->isVisible() != plainLines)
        return testing::AssertionFailure() << "shown as " << (panel.showsPlainLines() ? "plain lines" : "rich text");
    return testing::AssertionSuccess();
}

} // namespace

TEST_F(NotePanelTest, ALongNoteShowsAsPlainLinesAndKeepsItsFormats)
{
    struct Row {
        const char *name;
        qsizetype characters;
        bool plainLines;
    };
    const Row rows[] = {
        {"a short note", 2'000, false},
        {"a note past the limit", NotePanel::plainViewLimit * 2, true},
        {"a short note again", 2'000, false},
    };
    // All rows use the same panel, so the third also checks the way back from plain lines to rich
    // text.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        auto *document = new NoteTextDocument;
        NoteDocument::setHtml(*document, paragraphs(row.characters));
        // Cleared before the panel gets the document, so that a modified flag afterwards means
        // that showing the note changed it.
        document->setModified(false);
        // Its paragraphs as written, past the head and the body's default font, which
        // the panel sets.
        const auto paragraphsOf = [](const QString &html) { return html.mid(html.indexOf(QStringLiteral("<p"))); };
        const QString html = paragraphsOf(NoteDocument::html(*document));
        panel->setDocument(document);
        EXPECT_TRUE(showsAsPlainLines(*panel, row.plainLines));
        EXPECT_EQ(panel->document(), document);
        EXPECT_FALSE(document->isModified());
        EXPECT_EQ(panel->textView()->accessibleName(), QStringLiteral("Note"));
        // Compared inside EXPECT_TRUE, so a failure prints this short message and not two whole
        // documents.
        EXPECT_TRUE(paragraphsOf(NoteDocument::html(*document)) == html) << "the note would be written otherwise";
        EXPECT_TRUE(NoteDocument::html(*document).contains(QStringLiteral("font-weight:700")));
    }
}

TEST_F(NotePanelTest, ANoteGrownPastTheLimitShowsAsPlainLinesUntilItIsHalfAsLong)
{
    int changes = 0;
    QObject::connect(panel.get(), &NotePanel::textChanged, [&] { ++changes; });
    // Five characters a word. The division drops at most 4 characters and the ten extra words add
    // 50, so the text is 46 to 50 characters past the limit: for a limit of 1,003 it would be 210
    // words, 1,050 characters.
    const QString longText = QStringLiteral("word ").repeated(NotePanel::plainViewLimit / 5 + 10);

    // A paste goes straight in as plain lines, where the caret was.
    setText(QStringLiteral("Start "));
    auto *data = new QMimeData;
    data->setText(longText);
    QApplication::clipboard()->setMimeData(data);
    panel->richView()->paste();
    // Checked without waiting: the paste itself must bring up the plain editor.
    EXPECT_TRUE(showsAsPlainLines(*panel, true));
    // One line, shown in pieces.
    EXPECT_EQ(QString(panel->text()).remove(QChar(0x2029)), QStringLiteral("Start ") + longText);
    EXPECT_EQ(panel->textCursor().position(), panel->text().size());
    EXPECT_TRUE(panel->document()->isModified());
    EXPECT_GE(changes, 1);

    // Less than half as long: rich text again.
    QTextCursor cursor = panel->textCursor();
    // The caret was left at the end by the paste, so moving to 6 with the anchor kept selects
    // everything after "Start ".
    cursor.setPosition(6, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    EXPECT_TRUE(vorlune::test::waitUntil([&] { return !panel->showsPlainLines(); }));
    EXPECT_TRUE(showsAsPlainLines(*panel, false));
    EXPECT_EQ(panel->text(), QStringLiteral("Start "));

    // Grown by an edit of its own: plain lines once the edit is done.
    panel->richView()->textCursor().insertText(longText);
    // Text inserted through a cursor does not pass through the paste, so the switch comes later
    // and has to be waited for. Here the text is compared with no separators taken out: this way
    // in leaves the line in one block.
    EXPECT_TRUE(vorlune::test::waitUntil([&] { return panel->showsPlainLines(); }));
    EXPECT_TRUE(showsAsPlainLines(*panel, true));
    EXPECT_EQ(panel->text(), QStringLiteral("Start ") + longText);
}

TEST(NubPanelTest, EveryPressOnTheNubOpensTheNoteOnce)
{
    NubPanel nub(QStringLiteral("primary:6F1C"));
    nub.show();
    EXPECT_EQ(nub.size(), QSize(24, 120));
    int opened = 0;
    nub.onOpen = [&] { ++opened; };
    const QPointF inside(12, 60);
    // Both kinds of press must open the note, once each. No release is sent, so opening cannot
    // depend on one.
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonDblClick}) {
        QMouseEvent press(type, inside, nub.mapToGlobal(inside), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&nub, &press);
    }
    EXPECT_EQ(opened, 2);
}

namespace {

// The note as its written text reads back: one string a line.
QStringList writtenLines(const QTextDocument &document)
{
    // Read back with QTextDocument's own setHtml, not NoteDocument's, so nothing rejoins or
    // divides the lines on the way. A line written as several paragraphs would show here as
    // several strings.
    QTextDocument back;
    back.setHtml(NoteDocument::html(document));
    return back.toPlainText().split(u'\n');
}

void press(QWidget *editor, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // An editor inserts the text of a key event, not its key code, so plain letters need one:
    // Key_X is 23 after Key_A, which gives "x". Other keys, and letters with a modifier, carry no
    // text and work by key and modifiers alone; Shift with a letter types nothing.
    const QString text = key >= Qt::Key_A && key <= Qt::Key_Z && modifiers == Qt::NoModifier
        ? QString(QChar(u'a' + (key - Qt::Key_A)))
        : QString();
    QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(editor, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(editor, &up);
}

} // namespace

TEST_F(NotePanelTest, APastedLongLineShowsInBlocksIsWrittenAsOneLineAndAReturnBreaksItInOneUndoStep)
{
    // 27 characters 800 times, 21,600 in one line, enough to need at least the three blocks that
    // the steps below rely on.
    const QString words = QStringLiteral("lorem ipsum dolor sit amet ").repeated(800);
    QTextEdit *editor = panel->richView();
    setText(QStringLiteral("Notes: "));
    QApplication::clipboard()->setText(words);
    press(editor, Qt::Key_V, Qt::ControlModifier);
    QTextDocument *note = editor->document();
    ASSERT_GE(note->blockCount(), 3);
    EXPECT_TRUE(NoteDocument::continuesLineBefore(note->findBlockByNumber(2)));
    EXPECT_EQ(writtenLines(*note), QStringList{QStringLiteral("Notes: ") + words});

    // Pasted again inside a block that continues the line: still the one line.
    caretAt(note->findBlockByNumber(1).position() + 3);
    // The caret is three characters into the second block, which continues the first. The paste
    // must neither start a new line nor lose the block's mark as a continuation.
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    press(editor, Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(NoteDocument::continuesLineBefore(note->findBlockByNumber(1)));
    ASSERT_EQ(writtenLines(*note).size(), 1);
    const QString line = writtenLines(*note).front();

    // A Return there makes two lines; one undo makes the one line again.
    const int blocks = note->blockCount();
    // The caret stands right after "pasted", so the break falls there. Just one block is added,
    // and the pieces after it go on continuing the new line; otherwise more than two lines would
    // be written.
    press(editor, Qt::Key_Return);
    EXPECT_EQ(note->blockCount(), blocks + 1);
    const QStringList two = writtenLines(*note);
    ASSERT_EQ(two.size(), 2);
    EXPECT_TRUE(two.join(QString()) == line);
    EXPECT_TRUE(two[0].endsWith(QStringLiteral("pasted")));
    // Both the added block and the mark that joins the pieces must come back in this one step.
    // With only part of it undone, the block count or the written line would differ.
    editor->undo();
    EXPECT_EQ(note->blockCount(), blocks);
    EXPECT_TRUE(writtenLines(*note) == QStringList{line});

    // Lines pasted in a block that continues the line are lines of their own.
    caretAt(note->findBlockByNumber(2).position() + 2);
    QApplication::clipboard()->setText(QStringLiteral("one\ntwo\n"));
    press(editor, Qt::Key_V, Qt::ControlModifier);
    // Two line breaks in the pasted text make three of the one line: its start with "one", then
    // "two", then the rest.
    EXPECT_EQ(writtenLines(*note).size(), 3);
}

TEST_F(NotePanelTest, WhileItsTextIsReadTheEditorTakesNoKeysAndSaysSo)
{
    QTextEdit *editor = panel->richView();
    EXPECT_EQ(editor->accessibleName(), QStringLiteral("Note"));
    setText(QStringLiteral("Kept"));
    panel->setReading(true);
    EXPECT_EQ(editor->textInteractionFlags(), Qt::NoTextInteraction);
    EXPECT_EQ(editor->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(editor->viewport()->cursor().shape(), Qt::BusyCursor);
    EXPECT_EQ(editor->placeholderText(), NotePanel::readingText);
    press(editor, Qt::Key_A);
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("Kept"));

    // Everything that reading switched off must come back: editing, focus and an empty
    // placeholder. The caret is still at the end of "Kept", so the letter lands there.
    panel->setReading(false);
    EXPECT_TRUE(editor->textInteractionFlags() & Qt::TextEditable);
    EXPECT_NE(editor->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(editor->placeholderText().isEmpty());
    press(editor, Qt::Key_A);
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("Kepta"));
}

namespace {

// The note's lines as the user sees them: the text of each line, however many pieces
// it shows in.
QStringList shownLines(const QTextDocument &document)
{
    // Counterpart of writtenLines: this takes the lines from the document as it is held, that one
    // from its HTML. The tests ask both for the same lines, so a break that is only shown, or only
    // written, fails.
    return NoteDocument::plainText(document).split(u'\n');
}

// Reads a note into the panel, as the notes controller does.
QTextDocument *showNote(NotePanel &panel, const QString &html)
{
    // Filled before the panel gets it, so the panel is handed a note already divided into pieces.
    auto *document = new NoteTextDocument;
    NoteDocument::setHtml(*document, html);
    panel.setDocument(document);
    return document;
}

void caretTo(NotePanel &panel, int position)
{
    // Goes through the panel and not the rich editor as caretAt does, so it also places the caret
    // in a note shown as plain lines.
    QTextCursor cursor = panel.textCursor();
    cursor.setPosition(position);
    panel.setTextCursor(cursor);
}

} // namespace

// A line too long to lay out at once shows in pieces, and the keys act on it where two
// pieces meet as anywhere else in a line: the end of one piece and the start of the next
// are one place of the line.
TEST_F(NotePanelTest, KeysActOnALineShownInPiecesWhereThePiecesMeetAsAnywhereElse)
{
    // About 12,000 characters in one paragraph, with a bold word in the middle, then a short one
    // that must stay a line of its own through every edit.
    const QString html = QStringLiteral("<p>") + QStringLiteral("word ").repeated(1'200) + QStringLiteral("<b>bold</b> ")
        + QStringLiteral("more ").repeated(1'200) + QStringLiteral("</p><p>After</p>");
    struct Row {
        const char *name;
        // Where the caret goes, from the end of the first piece (one more is the start
        // of the second), and the keys pressed there.
        int from;
        QList<std::pair<int, Qt::KeyboardModifiers>> keys;
        // The lines then, given the line and where it is cut.
        std::function<QStringList(QString line, int cut)> expected;
    };
    const auto type = [](int key) { return std::pair<int, Qt::KeyboardModifiers>{key, Qt::NoModifier}; };
    // With the cut at 100, say, positions 100 and 101 are one place in the line. Return at either
    // splits it there, Delete at 100 removes character 100, the first of the second piece, and
    // Backspace at either removes character 99. Two steps right from 99 put the letter at 101 of
    // the line, and two steps left from position 102 put it at 99: crossing the cut takes no step
    // of its own.
    const std::vector<Row> rows{
        {"Return at the end of the first piece", 0, {type(Qt::Key_Return)},
         [](QString line, int cut) { return QStringList{line.left(cut), line.mid(cut), QStringLiteral("After")}; }},
        {"Return at the start of the second piece", 1, {type(Qt::Key_Return)},
         [](QString line, int cut) { return QStringList{line.left(cut), line.mid(cut), QStringLiteral("After")}; }},
        {"Delete at the end of the first piece", 0, {type(Qt::Key_Delete)},
         [](QString line, int cut) { return QStringList{line.remove(cut, 1), QStringLiteral("After")}; }},
        {"Backspace at the end of the first piece", 0, {type(Qt::Key_Backspace)},
         [](QString line, int cut) { return QStringList{line.remove(cut - 1, 1), QStringLiteral("After")}; }},
        {"Backspace at the start of the second piece", 1, {type(Qt::Key_Backspace)},
         [](QString line, int cut) { return QStringList{line.remove(cut - 1, 1), QStringLiteral("After")}; }},
        {"Right across, then a letter", -1, {type(Qt::Key_Right), type(Qt::Key_Right), type(Qt::Key_X)},
         [](QString line, int cut) { return QStringList{line.insert(cut + 1, u'x'), QStringLiteral("After")}; }},
        {"Left across, then a letter", 2, {type(Qt::Key_Left), type(Qt::Key_Left), type(Qt::Key_X)},
         [](QString line, int cut) { return QStringList{line.insert(cut - 1, u'x'), QStringLiteral("After")}; }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Loads the note afresh for each row, so that no row sees the edits of the one before.
        QTextDocument *note = showNote(*panel, html);
        ASSERT_GE(note->blockCount(), 3);
        const QString line = shownLines(*note).front();
        // A block's length counts its separator. Less one, it is both the position of the end of
        // the first piece and the index in the line where the second begins. In the second piece a
        // position is one more than its index in the line.
        const int cut = note->firstBlock().length() - 1;
        caretTo(*panel, cut + row.from);
        for (const auto &[key, modifiers] : row.keys)
            press(panel->richView(), key, modifiers);
        const QStringList expected = row.expected(line, cut);
        EXPECT_TRUE(shownLines(*note) == expected) << shownLines(*note).join(u'|').left(200).toStdString();
        EXPECT_TRUE(writtenLines(*note) == expected) << "written otherwise than shown";
    }

    // Twenty characters selected across the cut and copied are twenty of the line.
    QTextDocument *note = showNote(*panel, html);
    const QString line = shownLines(*note).front();
    const int cut = note->firstBlock().length() - 1;
    caretTo(*panel, cut - 10);
    // Ten characters on each side of the cut. The separator between the pieces is not a step, so
    // twenty presses select twenty characters of the line.
    for (int i = 0; i < 20; ++i)
        press(panel->richView(), Qt::Key_Right, Qt::ShiftModifier);
    press(panel->richView(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), line.mid(cut - 10, 20));
    // The clipboard also carries HTML, which must hold the same single line for programs that
    // prefer it to the plain text.
    QTextDocument pasted;
    pasted.setHtml(QApplication::clipboard()->mimeData()->html());
    EXPECT_EQ(pasted.toPlainText(), line.mid(cut - 10, 20));
}

// So too in a note shown as plain lines, and a line pasted there shows in pieces, as it
// does once the note is rich text again.
TEST_F(NotePanelTest, ALineInANoteShownAsPlainLinesActsAsOneLineAndAPastedOneShowsInPieces)
{
    const QString filler = paragraphs(NotePanel::plainViewLimit * 2);
    const QString longLine = QStringLiteral("word ").repeated(2'400);
    QTextDocument *note = showNote(*panel, filler + QStringLiteral("<p>") + longLine + QStringLiteral("</p>"));
    ASSERT_TRUE(showsAsPlainLines(*panel, true));
    QPlainTextEdit *editor = panel->plainView();
    const QTextBlock second = note->lastBlock();
    ASSERT_TRUE(NoteDocument::continuesLineBefore(second));
    // This is an index into the whole line only while the line shows in exactly two pieces, the
    // last block and the one before it. The length of longLine must keep to that.
    const int cut = second.previous().length() - 1;
    const QString line = shownLines(*note).back();

    // Copied across the cut: no line break.
    caretTo(*panel, second.position() - 6);
    // The caret starts six positions before the second piece, five characters before the cut as
    // the separator takes one. Twelve steps select those five and the first seven of the second
    // piece.
    for (int i = 0; i < 12; ++i)
        press(editor, Qt::Key_Right, Qt::ShiftModifier);
    press(editor, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), line.mid(cut - 5, 12));

    // A Return inside the second piece makes two lines, as written.
    const int before = shownLines(*note).size();
    // Seven characters into the second piece is index cut + 7 of the line, which is where the two
    // lines checked below divide.
    caretTo(*panel, second.position() + 7);
    press(editor, Qt::Key_Return);
    QStringList now = shownLines(*note);
    ASSERT_EQ(now.size(), before + 1);
    EXPECT_TRUE(now.mid(now.size() - 2) == (QStringList{line.left(cut + 7), line.mid(cut + 7)}));
    EXPECT_TRUE(writtenLines(*note) == now) << "written otherwise than shown";

    // A long line pasted in shows in pieces, and stays one line once the note is rich text.
    const QString pasted = QStringLiteral("E").repeated(NoteDocument::maxLineLength * 3);
    // The pasted text has no space at which it could be divided, so it must be cut inside a word.
    QApplication::clipboard()->setText(pasted);
    QTextCursor end = panel->textCursor();
    end.movePosition(QTextCursor::End);
    panel->setTextCursor(end);
    press(editor, Qt::Key_Return);
    press(editor, Qt::Key_V, Qt::ControlModifier);
    // One more than the limit is allowed because a block's length includes its separator.
    for (QTextBlock block = note->begin(); block.isValid(); block = block.next())
        EXPECT_LE(block.length(), NoteDocument::maxLineLength + 1);
    EXPECT_EQ(shownLines(*note).back(), pasted);
    // Shortens the note from the front, so the pasted line at its end is left alone. The first
    // removal reaches a block about half the filler's HTML size into the text, which is still
    // inside the filler, as its text is about three quarters of its HTML.
    QTextCursor filled(note);
    filled.setPosition(0);
    filled.setPosition(note->findBlock(int(filler.size() / 2)).position(), QTextCursor::KeepAnchor);
    filled.removeSelectedText();
    filled.setPosition(0);
    filled.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
    // Removes the rest a block at a time, each pass selecting the block for the next, until the
    // note is 1,000 characters under half the limit and so has to return to rich text.
    while (note->characterCount() > NotePanel::plainViewLimit / 2 - 1'000) {
        filled.removeSelectedText();
        filled.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
    }
    EXPECT_TRUE(vorlune::test::waitUntil([&] { return !panel->showsPlainLines(); }));
    EXPECT_EQ(shownLines(*note).back(), pasted);
    EXPECT_EQ(writtenLines(*note).back(), pasted);
    for (QTextBlock block = note->begin(); block.isValid(); block = block.next())
        EXPECT_LE(block.length(), NoteDocument::maxLineLength + 1);
}

// What another program pastes comes through the note's own editing: a line without
// spaces, long enough to hold the program were it laid out whole, shows in pieces.
TEST_F(NotePanelTest, APasteFromAnotherProgramGoesInAsTheNoteTakesIt)
{
    QList<PasteGuard::Request> asked;
    std::vector<PasteGuard::Done> waiting;
    // Stands in for the reading of the clipboard: it keeps each request and its Done and answers
    // nothing, so the test decides when the data arrives.
    PasteGuard guard(
        [&](const PasteGuard::Request &request, PasteGuard::Done done) {
            asked.append(request);
            waiting.push_back(std::move(done));
        },
        std::make_shared<vorlune::test::FakeAlerts>());
    setText(QStringLiteral("Notes: "));
    press(panel->richView(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].formats, (QStringList{QStringLiteral("text/html"), QStringLiteral("text/plain"),
                                             QStringLiteral("image/png"), QStringLiteral("text/uri-list")}));
    const QString pasted = QStringLiteral("E").repeated(NoteDocument::maxLineLength * 3);
    auto data = std::make_unique<QMimeData>();
    data->setText(pasted);
    // The text goes in only with this call, well after the key press, and has to take the same
    // path as a direct paste: divided into pieces, yet written as one line after "Notes: ". The
    // data's ownership passes along with it.
    waiting.front()(PasteGuard::Outcome::received, std::move(data));
    QTextDocument *note = panel->document();
    EXPECT_GE(note->blockCount(), 3);
    for (QTextBlock block = note->begin(); block.isValid(); block = block.next())
        EXPECT_LE(block.length(), NoteDocument::maxLineLength + 1);
    EXPECT_TRUE(writtenLines(*note) == QStringList{QStringLiteral("Notes: ") + pasted});
}
