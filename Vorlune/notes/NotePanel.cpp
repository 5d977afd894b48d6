#include "Vorlune/notes/NotePanel.h"

#include "Vorlune/widgets/DesktopIcon.h"
#include "Vorlune/notes/NoteDocument.h"
#include "Vorlune/notes/NoteTextDocument.h"
#include "Vorlune/widgets/SecondaryLabel.h"
#include "Vorlune/widgets/StandaloneUtility.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextImageFormat>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <type_traits>

namespace vorlune::app {

namespace {

bool isNewline(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x000A && u <= 0x000D) || u == 0x0085 || u == 0x2028 || u == 0x2029;
}

QStringView trimmedOfLineBreaks(QStringView line)
{
    while (!line.isEmpty() && isNewline(line.front()))
        line = line.mid(1);
    while (!line.isEmpty() && isNewline(line.back()))
        line.chop(1);
    return line;
}

// Which way a key moves the caret or deletes from it, along the text.
enum class Way { none, forward, backward };

Way wayOf(const QKeyEvent &key, const QTextBlock &block)
{
    const bool rightToLeft = block.textDirection() == Qt::RightToLeft;
    const Way right = rightToLeft ? Way::backward : Way::forward;
    const Way left = rightToLeft ? Way::forward : Way::backward;
    if (key.matches(QKeySequence::MoveToNextChar) || key.matches(QKeySequence::SelectNextChar)
        || key.matches(QKeySequence::MoveToNextWord) || key.matches(QKeySequence::SelectNextWord))
        return right;
    if (key.matches(QKeySequence::MoveToPreviousChar) || key.matches(QKeySequence::SelectPreviousChar)
        || key.matches(QKeySequence::MoveToPreviousWord) || key.matches(QKeySequence::SelectPreviousWord))
        return left;
    if (key.matches(QKeySequence::Delete) || key.matches(QKeySequence::DeleteEndOfWord))
        return Way::forward;
    if (key.key() == Qt::Key_Backspace || key.matches(QKeySequence::DeleteStartOfWord))
        return Way::backward;
    return Way::none;
}

bool movesSelection(const QKeyEvent &key)
{
    return key.matches(QKeySequence::SelectNextChar) || key.matches(QKeySequence::SelectNextWord)
        || key.matches(QKeySequence::SelectPreviousChar) || key.matches(QKeySequence::SelectPreviousWord);
}

// A note's editor: the rich-text one, or the one of plain lines. A line too long to lay
// out at once shows in pieces (NoteDocument::continuesLine), and acts as one line all
// the same: what a paste, a drop or a Return puts in makes lines of its own, a line
// it makes long shows in pieces, and copying, the arrow keys and deleting go across
// the place two pieces meet as across any other place of a line. The rich-text editor
// also takes a pasted picture into the note's text, where a plain editor drops it.
template <class Editor>
class NoteEditor final : public Editor {
public:
    using Editor::Editor;

    // Given a paste before it is inserted; true when it took it, to insert it elsewhere.
    std::function<bool(const QMimeData *source)> takesInsertion;

    // Puts the pasted text in at the caret, as a paste does.
    void insertPasted(const QMimeData &source)
    {
        tidied([&] {
            QTextCursor caret = this->textCursor();
            NoteDocument::insertPasted(caret, source);
        });
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // A paste by its key comes through insertFromMimeData(), which tidies.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            tidied([&] { Editor::keyPressEvent(event); });
            return;
        }
        // Where two pieces of a line meet, the caret has two places for one place of the
        // line: a key goes on from the one it leaves the line by.
        if (const Way way = wayOf(*event, this->textCursor().block()); way != Way::none) {
            QTextCursor caret = this->textCursor();
            const bool selecting = movesSelection(*event);
            const QTextBlock block = caret.block();
            const int at = caret.position();
            int across = -1;
            if (way == Way::forward && at == block.position() + block.length() - 1
                && NoteDocument::continuesLineBefore(block.next()))
                across = at + 1;
            else if (way == Way::backward && at == block.position() && NoteDocument::continuesLineBefore(block))
                across = at - 1;
            if (across >= 0 && (selecting || !caret.hasSelection())) {
                caret.setPosition(across, selecting ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
                this->setTextCursor(caret);
            }
        }
        Editor::keyPressEvent(event);
    }

    bool canInsertFromMimeData(const QMimeData *source) const override
    {
        return (showsPictures && source->hasImage()) || Editor::canInsertFromMimeData(source);
    }

    void insertFromMimeData(const QMimeData *source) override
    {
        // Text wins when both come, as when a document offers a picture of the copied text.
        if (showsPictures && source->hasImage() && !source->hasText()) {
            const QImage image = qvariant_cast<QImage>(source->imageData());
            if (!image.isNull()) {
                const QString name = QStringLiteral("pasted-%1.png").arg(++m_pasted);
                this->document()->addResource(QTextDocument::ImageResource, QUrl(name), image);
                QTextImageFormat format;
                format.setName(name);
                this->textCursor().insertImage(format);
            }
            return;
        }
        if (!source->hasText() && !source->hasHtml())
            return;
        if (!m_dropping && takesInsertion && takesInsertion(source))
            return;
        insertPasted(*source);
    }

    QMimeData *createMimeDataFromSelection() const override
    {
        return NoteDocument::copied(this->textCursor());
    }

    void dropEvent(QDropEvent *event) override
    {
        // A drop goes on in the editor's own edit once the text is in: it stays here.
        m_dropping = true;
        Editor::dropEvent(event);
        m_dropping = false;
    }

private:
    static constexpr bool showsPictures = std::is_same_v<Editor, QTextEdit>;

    // Makes the edit at the caret, then tidies the lines it put text in, as one undo
    // step. Nothing is laid out before the lines are tidied: a line pasted whole would
    // be laid out whole, in a time that grows with its square where it has no spaces.
    // Put in where two pieces of a line meet, it goes into the line, the pieces joined
    // first. The line the edit began in still continues the line before it, if it did.
    void tidied(const std::function<void()> &edit)
    {
        QTextDocument &text = *this->document();
        QTextCursor step(&text);
        step.beginEditBlock();
        QTextCursor caret = this->textCursor();
        NoteDocument::joinPieces(caret);
        const int from = caret.selectionStart();
        const bool continued = NoteDocument::continuesLineBefore(text.findBlock(from));
        const int length = text.characterCount();
        edit();
        const int to = this->textCursor().position();
        if (text.characterCount() != length || to != from)
            NoteDocument::tidyInserted(text, from, to, continued);
        step.endEditBlock();
        this->ensureCursorVisible();
    }

    int m_pasted = 0;
    bool m_dropping = false;
};

using NoteTextView = NoteEditor<QTextEdit>;
using NotePlainView = NoteEditor<QPlainTextEdit>;

bool hasPlainLayout(const QTextDocument &document)
{
    // Asked without documentLayout(), which would give a document that has none a
    // rich-text one and start laying it all out.
    return document.findChild<QPlainTextDocumentLayout *>(QString(), Qt::FindDirectChildrenOnly) != nullptr;
}

// The symbol's artwork, or a text character where the symbol font is missing.
QToolButton *barButton(QStringView symbol, const QString &glyph, const QString &accessibleName, const QString &tip)
{
    auto *button = new QToolButton;
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setText(glyph);
    if (const QIcon icon = DesktopIcon::symbolIcon(symbol, button->palette().color(QPalette::ButtonText), 16);
        !icon.isNull()) {
        button->setIcon(icon);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    button->setAccessibleName(accessibleName);
    button->setToolTip(tip);
    return button;
}

} // namespace

NotePanel::NotePanel(QString key, const QString &title)
    : QWidget(nullptr, standaloneUtility | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                           | Qt::WindowCloseButtonHint)
    , m_key(std::move(key))
{
    // Shown without taking the focus from the application in use; a click gives it the
    // keyboard so the user can type.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(title);
    resize(initialSize);

    auto *richView = new NoteTextView;
    m_richView = richView;
    m_editorFocus = m_richView->focusPolicy();
    m_richView->setAcceptRichText(true);
    m_richView->setLineWrapMode(QTextEdit::WidgetWidth);
    richView->takesInsertion = [this](const QMimeData *source) { return insertAsPlainLines(*source); };
    m_plainView = new NotePlainView;
    m_plainView->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Its text is long: a scroll bar that came with it would change the width, which
    // lays every line out anew.
    m_plainView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_plainView->hide();
    const QFont font = noteFont();
    for (QAbstractScrollArea *view : {static_cast<QAbstractScrollArea *>(m_richView),
                                      static_cast<QAbstractScrollArea *>(m_plainView)}) {
        view->setAccessibleName(QStringLiteral("Note"));
        view->setFrameShape(QFrame::NoFrame);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setFont(font);
        view->viewport()->installEventFilter(this);
    }
    connect(m_richView, &QTextEdit::textChanged, this, [this] {
        if (m_richView->document()->characterCount() > plainViewLimit)
            QTimer::singleShot(0, this, &NotePanel::followLength);
        emit textChanged();
    });
    connect(m_plainView, &QPlainTextEdit::textChanged, this, [this] {
        if (m_plainView->document()->characterCount() <= plainViewLimit / 2)
            QTimer::singleShot(0, this, &NotePanel::followLength);
        emit textChanged();
    });

    auto *checklist = barButton(u"checklist", QStringLiteral("\u2611"), QStringLiteral("Checklist item"),
                                QStringLiteral("Make this line a checklist item (Ctrl+Shift+C)"));
    auto *dockButton = barButton(u"dock.rectangle", QStringLiteral("\u21E5"), QStringLiteral("Dock"),
                                 QStringLiteral("Dock to the screen edge (Shift+Super+W)"));
    m_checklistButton = checklist;
    m_dockButton = dockButton;
    m_plainLinesLabel = secondaryLabel(QStringLiteral("Shown as plain lines"), TextStyle::callout);
    m_plainLinesLabel->setToolTip(QStringLiteral(
        "This note is too long to be laid out as rich text at once: it keeps its formatting, which shows again "
        "once the note is half as long"));
    m_plainLinesLabel->hide();
    connect(checklist, &QToolButton::clicked, this, &NotePanel::insertChecklistItem);
    connect(dockButton, &QToolButton::clicked, this, &NotePanel::dock);
    auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), this);
    connect(shortcut, &QShortcut::activated, this, &NotePanel::insertChecklistItem);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(8, 4, 8, 4);
    bar->addWidget(checklist);
    bar->addStretch(1);
    bar->addWidget(m_plainLinesLabel);
    bar->addStretch(1);
    bar->addWidget(dockButton);

    auto *content = new QVBoxLayout(this);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);
    content->addLayout(bar);
    content->addWidget(m_richView, 1);
    content->addWidget(m_plainView, 1);
    // Set before any text: only the note's own folder is ever read for its images.
    setDocument(new NoteTextDocument);
}

NotePanel::~NotePanel() = default;

QAbstractScrollArea *NotePanel::textView() const
{
    if (m_plainLines)
        return m_plainView;
    return m_richView;
}

QTextDocument *NotePanel::document() const
{
    return m_plainLines ? m_plainView->document() : m_richView->document();
}

QTextCursor NotePanel::textCursor() const
{
    return m_plainLines ? m_plainView->textCursor() : m_richView->textCursor();
}

void NotePanel::setTextCursor(const QTextCursor &cursor)
{
    if (m_plainLines)
        m_plainView->setTextCursor(cursor);
    else
        m_richView->setTextCursor(cursor);
}

bool NotePanel::isReadOnly() const
{
    return m_plainLines ? m_plainView->isReadOnly() : m_richView->isReadOnly();
}

void NotePanel::setDocument(NoteTextDocument *document)
{
    const QPointer<QTextDocument> held = this->document();
    // Putting the text in is no edit of it.
    const bool modified = document->isModified();
    document->setParent(this);
    prepare(*document);
    putInView(*document, document->characterCount() > plainViewLimit);
    document->setModified(modified);
    if (held && held != document && held->parent() == this)
        delete held;
}

QFont NotePanel::noteFont()
{
    QFont font = QApplication::font();
    font.setPointSizeF(13);
    return font;
}

void NotePanel::prepare(QTextDocument &document)
{
    // Each of these lays a document with a layout out anew: set before it has one,
    // and only when they change.
    if (document.defaultFont() != noteFont())
        document.setDefaultFont(noteFont());
    document.setDocumentMargin(8);
    if (document.characterCount() <= plainViewLimit || hasPlainLayout(document))
        return;
    document.setDocumentLayout(new QPlainTextDocumentLayout(&document));
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        block.layout();
}

void NotePanel::putInView(QTextDocument &document, bool plainLines)
{
    const bool focused = textView()->hasFocus();
    // Handing a document over is no change of the note.
    const QSignalBlocker quietRich(m_richView);
    const QSignalBlocker quietPlain(m_plainView);
    // Each editor keeps a document of its own while the other shows the note's; a
    // document has one layout at a time.
    if (plainLines) {
        if (m_richView->document()->parent() == this)
            m_richView->setDocument(nullptr);
        if (!hasPlainLayout(document))
            document.setDocumentLayout(new QPlainTextDocumentLayout(&document));
        // Laid out at the width it shows at: each change of width lays every line out anew.
        showPlainLines(true);
        m_plainView->setDocument(&document);
    } else {
        if (m_plainView->document()->parent() == this)
            m_plainView->setDocument(nullptr);
        if (hasPlainLayout(document))
            document.setDocumentLayout(nullptr);
        m_richView->setDocument(&document);
    }
    showPlainLines(plainLines);
    if (focused)
        textView()->setFocus();
}

void NotePanel::showPlainLines(bool plainLines)
{
    m_plainLines = plainLines;
    m_plainView->setVisible(plainLines);
    m_richView->setVisible(!plainLines);
    m_plainLinesLabel->setVisible(plainLines);
    layout()->activate();
}

void NotePanel::followLength()
{
    QTextDocument *document = this->document();
    const int length = document->characterCount();
    const bool plainLines = m_plainLines ? length > plainViewLimit / 2 : length > plainViewLimit;
    if (plainLines == m_plainLines)
        return;
    const QTextCursor cursor = textCursor();
    putInView(*document, plainLines);
    setTextCursor(cursor);
    if (plainLines)
        m_plainView->ensureCursorVisible();
    else
        m_richView->ensureCursorVisible();
}

bool NotePanel::insertAsPlainLines(const QMimeData &source)
{
    QTextDocument *document = m_richView->document();
    if (m_plainLines || m_richView->isReadOnly() || document->parent() != this)
        return false;
    const qsizetype incoming = source.hasText() ? source.text().size() : source.html().size();
    if (document->characterCount() + incoming <= plainViewLimit)
        return false;
    // Laid out as rich text, the inserted text would hold the program: the note shows
    // as plain lines before it comes in, as the editor would have inserted it.
    const QTextCursor cursor = m_richView->textCursor();
    putInView(*document, true);
    m_plainView->setTextCursor(cursor);
    static_cast<NotePlainView *>(m_plainView)->insertPasted(source);
    return true;
}

void NotePanel::setReading(bool reading)
{
    m_reading = reading;
    // No caret, no keyboard, no selection while there is nothing to take them; a busy
    // pointer and a line in the editor say why.
    for (QAbstractScrollArea *view : {static_cast<QAbstractScrollArea *>(m_richView),
                                      static_cast<QAbstractScrollArea *>(m_plainView)}) {
        view->setFocusPolicy(reading ? Qt::NoFocus : m_editorFocus);
        view->viewport()->setCursor(reading ? Qt::BusyCursor : Qt::IBeamCursor);
        view->setAccessibleDescription(reading ? readingText : QString());
        if (reading && view->hasFocus())
            view->clearFocus();
    }
    const Qt::TextInteractionFlags interaction = reading ? Qt::NoTextInteraction : Qt::TextEditorInteraction;
    m_richView->setReadOnly(reading);
    m_richView->setTextInteractionFlags(interaction);
    m_richView->setPlaceholderText(reading ? readingText : QString());
    m_plainView->setReadOnly(reading);
    m_plainView->setTextInteractionFlags(interaction);
    m_plainView->setPlaceholderText(reading ? readingText : QString());
    // The user clicked into the note, or opened it, while it was read: it takes the keys now.
    if (!reading && isActiveWindow())
        textView()->setFocus();
}

QString NotePanel::text() const
{
    return document()->toRawText();
}

void NotePanel::insertChecklistItem()
{
    // The caret's line alone is looked at: a long note is not copied at each use.
    const int caret = textCursor().selectionStart();
    const QTextBlock block = document()->findBlock(caret);
    Checklist::Edit edit = Checklist::lineItemEdit(block.text(), caret - block.position());
    edit.range.location += block.position();
    apply(edit);
}

void NotePanel::dock()
{
    if (onDockRequested)
        onDockRequested();
}

void NotePanel::apply(const Checklist::Edit &edit)
{
    if (isReadOnly())
        return;
    QTextCursor cursor(document());
    cursor.setPosition(int(edit.range.location));
    cursor.setPosition(int(edit.range.location + edit.range.length), QTextCursor::KeepAnchor);
    cursor.insertText(edit.replacement);
}

std::optional<qsizetype> NotePanel::checklistBoxAt(QPoint point) const
{
    if (!textView()->viewport()->rect().contains(point))
        return std::nullopt;
    const QTextCursor cursor =
        m_plainLines ? m_plainView->cursorForPosition(point) : m_richView->cursorForPosition(point);
    // A block is one or more whole lines: its text alone is looked at, not the note's.
    const QTextBlock block = cursor.block();
    const QString text = block.text();
    const qsizetype index = cursor.position() - block.position();
    if (index >= text.size())
        return std::nullopt;
    const Checklist::Range line = Checklist::lineRange(text, index);
    if (index - line.location >= Checklist::unchecked.size())
        return std::nullopt;
    if (!Checklist::isItem(trimmedOfLineBreaks(QStringView(text).mid(line.location, line.length))))
        return std::nullopt;
    return cursor.position();
}

bool NotePanel::eventFilter(QObject *watched, QEvent *event)
{
    // A quick second click arrives as a double click; it ticks the box again as a
    // second press would.
    const bool press = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    if (watched != textView()->viewport() || !press)
        return QWidget::eventFilter(watched, event);
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const auto index = checklistBoxAt(mouse->position().toPoint());
    if (!index)
        return false;
    if (onChecklistToggle)
        onChecklistToggle(*index);
    return true;
}

} // namespace vorlune::app

#include "moc_NotePanel.cpp"
