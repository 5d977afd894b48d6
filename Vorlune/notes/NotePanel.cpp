#include "Vorlune/notes/NotePanel.h"

#include "Vorlune/widgets/DesktopIcon.h"
#include "Vorlune/notes/NoteDocument.h"
#include "Vorlune/notes/NoteTextDocument.h"
#include "Vorlune/widgets/StandaloneUtility.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextImageFormat>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <limits>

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

// The note editor. A pasted picture becomes part of the note's text rather than being
// dropped, as it would be by a plain rich-text editor. What a paste, a drop or a Return
// puts in makes lines of its own, and a line it makes long shows as several blocks.
class NoteTextView final : public QTextEdit {
public:
    using QTextEdit::QTextEdit;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // A paste by its key comes through insertFromMimeData(), which tidies.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            tidied([&] { QTextEdit::keyPressEvent(event); });
        else
            QTextEdit::keyPressEvent(event);
    }

    bool canInsertFromMimeData(const QMimeData *source) const override
    {
        return source->hasImage() || QTextEdit::canInsertFromMimeData(source);
    }

    void insertFromMimeData(const QMimeData *source) override
    {
        tidied([&] { insert(source); });
    }

private:
    void insert(const QMimeData *source)
    {
        // Text wins when both come, as when a document offers a picture of the copied text.
        if (source->hasImage() && !source->hasText()) {
            const QImage image = qvariant_cast<QImage>(source->imageData());
            if (!image.isNull()) {
                const QString name = QStringLiteral("pasted-%1.png").arg(++m_pasted);
                document()->addResource(QTextDocument::ImageResource, QUrl(name), image);
                QTextImageFormat format;
                format.setName(name);
                textCursor().insertImage(format);
                return;
            }
        }
        QTextEdit::insertFromMimeData(source);
    }

    // Makes the edit, then tidies the lines it put text in (as one undo step with it).
    // The line the edit began in still continues the line before it, if it did.
    void tidied(const std::function<void()> &edit)
    {
        QTextDocument *text = document();
        const bool continued =
            NoteDocument::continuesLineBefore(text->findBlock(textCursor().selectionStart()));
        int from = std::numeric_limits<int>::max();
        int to = -1;
        const auto watch = connect(text, &QTextDocument::contentsChange, this, [&](int at, int, int added) {
            from = std::min(from, at);
            to = std::max(to, at + added);
        });
        edit();
        disconnect(watch);
        if (to < 0)
            return;
        NoteDocument::tidyInserted(*text, from, to, continued);
    }

    int m_pasted = 0;
};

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

    auto *textView = new NoteTextView;
    m_textView = textView;
    m_editorFocus = m_textView->focusPolicy();
    m_textView->setAccessibleName(QStringLiteral("Note"));
    m_textView->setAcceptRichText(true);
    m_textView->setFrameShape(QFrame::NoFrame);
    m_textView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_textView->setLineWrapMode(QTextEdit::WidgetWidth);
    QFont font = QApplication::font();
    font.setPointSizeF(13);
    m_textView->setFont(font);
    // Set before any text: only the note's own folder is ever read for its images.
    setDocument(new NoteTextDocument);
    m_textView->viewport()->installEventFilter(this);

    auto *checklist = barButton(u"checklist", QStringLiteral("\u2611"), QStringLiteral("Checklist item"),
                                QStringLiteral("Make this line a checklist item (Ctrl+Shift+C)"));
    auto *dockButton = barButton(u"dock.rectangle", QStringLiteral("\u21E5"), QStringLiteral("Dock"),
                                 QStringLiteral("Dock to the screen edge (Shift+Super+W)"));
    m_checklistButton = checklist;
    m_dockButton = dockButton;
    connect(checklist, &QToolButton::clicked, this, &NotePanel::insertChecklistItem);
    connect(dockButton, &QToolButton::clicked, this, &NotePanel::dock);
    auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), this);
    connect(shortcut, &QShortcut::activated, this, &NotePanel::insertChecklistItem);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(8, 4, 8, 4);
    bar->addWidget(checklist);
    bar->addStretch(1);
    bar->addWidget(dockButton);

    auto *content = new QVBoxLayout(this);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);
    content->addLayout(bar);
    content->addWidget(m_textView, 1);
}

NotePanel::~NotePanel() = default;

void NotePanel::setDocument(NoteTextDocument *document)
{
    // The editor lets go of its own first document itself.
    const QPointer<QTextDocument> held = m_textView->document();
    // Putting the text in is no edit of it.
    const bool modified = document->isModified();
    {
        const QSignalBlocker quiet(m_textView);
        document->setParent(m_textView);
        document->setDefaultFont(m_textView->font());
        document->setDocumentMargin(8);
        m_textView->setDocument(document);
    }
    document->setModified(modified);
    if (held && held != document && held->parent() == m_textView)
        delete held;
}

void NotePanel::setReading(bool reading)
{
    m_reading = reading;
    m_textView->setReadOnly(reading);
    // No caret, no keyboard, no selection while there is nothing to take them; a busy
    // pointer and a line in the editor say why.
    m_textView->setTextInteractionFlags(reading ? Qt::NoTextInteraction : Qt::TextEditorInteraction);
    m_textView->setFocusPolicy(reading ? Qt::NoFocus : m_editorFocus);
    m_textView->viewport()->setCursor(reading ? Qt::BusyCursor : Qt::IBeamCursor);
    m_textView->setPlaceholderText(reading ? readingText : QString());
    m_textView->setAccessibleDescription(reading ? readingText : QString());
    if (reading) {
        if (m_textView->hasFocus())
            m_textView->clearFocus();
    } else if (isActiveWindow()) {
        // The user clicked into the note, or opened it, while it was read: it takes the keys now.
        m_textView->setFocus();
    }
}

QString NotePanel::text() const
{
    return m_textView->document()->toRawText();
}

void NotePanel::insertChecklistItem()
{
    apply(Checklist::lineItemEdit(text(), m_textView->textCursor().selectionStart()));
}

void NotePanel::dock()
{
    if (onDockRequested)
        onDockRequested();
}

void NotePanel::apply(const Checklist::Edit &edit)
{
    if (m_textView->isReadOnly())
        return;
    QTextCursor cursor(m_textView->document());
    cursor.setPosition(int(edit.range.location));
    cursor.setPosition(int(edit.range.location + edit.range.length), QTextCursor::KeepAnchor);
    cursor.insertText(edit.replacement);
}

std::optional<qsizetype> NotePanel::checklistBoxAt(QPoint point) const
{
    if (!m_textView->viewport()->rect().contains(point))
        return std::nullopt;
    const QString note = text();
    const qsizetype index = m_textView->cursorForPosition(point).position();
    if (index >= note.size())
        return std::nullopt;
    const Checklist::Range line = Checklist::lineRange(note, index);
    if (index - line.location >= Checklist::unchecked.size())
        return std::nullopt;
    if (!Checklist::isItem(trimmedOfLineBreaks(QStringView(note).mid(line.location, line.length))))
        return std::nullopt;
    return index;
}

bool NotePanel::eventFilter(QObject *watched, QEvent *event)
{
    // A quick second click arrives as a double click; it ticks the box again as a
    // second press would.
    const bool press = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    if (watched != m_textView->viewport() || !press)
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
