#include "Vorlune/widgets/PasteGuard.h"

#include "Vorlune/widgets/Alerts.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QStyleHints>
#include <QTextEdit>
#include <QUrl>

#include <optional>

namespace vorlune::app {

namespace {

// A text editor of several lines keeps its paste for its subclasses: reached through
// it, an editor of the program's own (a note's) puts a paste in as it always does.
template <class Editor>
struct EditorPaste : Editor {
    static bool takes(Editor &editor, const QMimeData &data)
    {
        return (editor.*(&EditorPaste::canInsertFromMimeData))(&data);
    }
    static void insert(Editor &editor, const QMimeData &data) { (editor.*(&EditorPaste::insertFromMimeData))(&data); }
};

// The text field a user's event goes to (to it, or to its viewport), while the user may
// type in it; none for anything else.
QWidget *fieldOf(QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    if (auto *area = qobject_cast<QAbstractScrollArea *>(widget->parentWidget()); area && area->viewport() == widget)
        widget = area;
    // A number field takes its keys for its line.
    if (auto *spinBox = qobject_cast<QAbstractSpinBox *>(widget))
        widget = spinBox->isReadOnly() ? nullptr : spinBox->findChild<QLineEdit *>();
    if (auto *line = qobject_cast<QLineEdit *>(widget))
        return line->isReadOnly() ? nullptr : line;
    if (auto *text = qobject_cast<QTextEdit *>(widget))
        return text->isReadOnly() ? nullptr : text;
    if (auto *plain = qobject_cast<QPlainTextEdit *>(widget))
        return plain->isReadOnly() ? nullptr : plain;
    return nullptr;
}

bool takes(QWidget &field, const QMimeData &data)
{
    if (auto *text = qobject_cast<QTextEdit *>(&field))
        return EditorPaste<QTextEdit>::takes(*text, data);
    if (auto *plain = qobject_cast<QPlainTextEdit *>(&field))
        return EditorPaste<QPlainTextEdit>::takes(*plain, data);
    return data.hasText();
}

// What the field takes, the best first, as MIME types.
QStringList formatsFor(QWidget &field)
{
    QMimeData html, text, picture, files;
    html.setHtml(QStringLiteral("<p>text</p>"));
    text.setText(QStringLiteral("text"));
    picture.setImageData(QImage(1, 1, QImage::Format_ARGB32));
    files.setUrls({QUrl(QStringLiteral("file:///"))});
    QStringList formats;
    for (const auto &[format, sample] : {std::pair<QString, const QMimeData *>{QStringLiteral("text/html"), &html},
                                         {QStringLiteral("text/plain"), &text},
                                         {QStringLiteral("image/png"), &picture},
                                         {QStringLiteral("text/uri-list"), &files}}) {
        if (takes(field, *sample))
            formats.append(format);
    }
    return formats;
}

void insert(QWidget &field, const QMimeData &data)
{
    if (data.formats().isEmpty() || !takes(field, data))
        return;
    if (auto *text = qobject_cast<QTextEdit *>(&field))
        EditorPaste<QTextEdit>::insert(*text, data);
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(&field))
        EditorPaste<QPlainTextEdit>::insert(*plain, data);
    else if (auto *line = qobject_cast<QLineEdit *>(&field); line && !data.text().isEmpty())
        line->insert(data.text());
}

// A middle click pastes where it is.
void putCaretAt(QWidget &field, QObject *clicked, QPoint at)
{
    if (auto *line = qobject_cast<QLineEdit *>(&field)) {
        line->deselect();
        line->setCursorPosition(line->cursorPositionAt(static_cast<QWidget *>(clicked)->mapTo(line, at)));
    } else if (auto *text = qobject_cast<QTextEdit *>(&field)) {
        text->setTextCursor(text->cursorForPosition(at));
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(&field)) {
        plain->setTextCursor(plain->cursorForPosition(at));
    }
}

bool isMiddleClick(const QEvent &event)
{
    const QEvent::Type type = event.type();
    return (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick
            || type == QEvent::MouseButtonRelease)
        && static_cast<const QMouseEvent &>(event).button() == Qt::MiddleButton
        && QGuiApplication::clipboard()->supportsSelection();
}

bool isPasteKey(const QEvent &event)
{
    return event.type() == QEvent::KeyPress && static_cast<const QKeyEvent &>(event).matches(QKeySequence::Paste);
}

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

// An item of a text field's menu: what it does, and whether it can be done now.
struct MenuItem {
    std::function<void()> act;
    bool enabled = true;
};

// The items of a text field's own menu, in Qt's order and words.
struct FieldMenu {
    // Where Qt's words for the field are translated.
    const char *context;
    MenuItem undo, redo, cut, copy, paste, remove, selectAll;
};

void fill(QMenu &menu, const FieldMenu &items)
{
    const auto add = [&](const char *source, std::optional<QKeySequence::StandardKey> key, const MenuItem &item) {
        QString text = QCoreApplication::translate(items.context, source);
        // The shortcut after the text, where the platform shows it.
        if (key && QGuiApplication::styleHints()->showShortcutsInContextMenus())
            text += u'\t' + QKeySequence(*key).toString(QKeySequence::NativeText);
        menu.addAction(text, item.act)->setEnabled(item.enabled);
    };
    add("&Undo", QKeySequence::Undo, items.undo);
    add("&Redo", QKeySequence::Redo, items.redo);
    menu.addSeparator();
    add("Cu&t", QKeySequence::Cut, items.cut);
    add("&Copy", QKeySequence::Copy, items.copy);
    add("&Paste", QKeySequence::Paste, items.paste);
    add("Delete", std::nullopt, items.remove);
    menu.addSeparator();
    add("Select All", QKeySequence::SelectAll, items.selectAll);
}

template <class Editor>
FieldMenu editorMenu(Editor &editor, MenuItem paste)
{
    const bool selected = editor.textCursor().hasSelection();
    return {"QWidgetTextControl",
            {[&editor] { editor.undo(); }, editor.document()->isUndoAvailable()},
            {[&editor] { editor.redo(); }, editor.document()->isRedoAvailable()},
            {[&editor] { editor.cut(); }, selected},
            {[&editor] { editor.copy(); }, selected},
            std::move(paste),
            {[&editor] { editor.textCursor().removeSelectedText(); }, selected},
            {[&editor] { editor.selectAll(); }, !editor.document()->isEmpty()}};
}

FieldMenu lineMenu(QLineEdit &line, MenuItem paste)
{
    const bool shown = line.hasSelectedText() && line.echoMode() == QLineEdit::Normal;
    return {"QLineEdit",
            {[&line] { line.undo(); }, line.isUndoAvailable()},
            {[&line] { line.redo(); }, line.isRedoAvailable()},
            {[&line] { line.cut(); }, shown},
            {[&line] { line.copy(); }, shown},
            std::move(paste),
            {[&line] { line.del(); }, line.hasSelectedText()},
            {[&line] { line.selectAll(); }, !line.text().isEmpty()}};
}

} // namespace

PasteGuard::PasteGuard(Reader reader, std::shared_ptr<Alerts> alerts, QObject *parent)
    : QObject(parent), m_reader(std::move(reader)), m_alerts(std::move(alerts))
{
    qApp->installEventFilter(this);
    // What was typed while a paste came goes in before the program ends.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        m_pasting = nullptr;
        release();
    });
}

PasteGuard::~PasteGuard() = default;

bool PasteGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (!isUserInput(event->type()))
        return false;
    QWidget *field = fieldOf(watched);
    if (!field)
        return false;
    // While a paste comes, what the user gives its field, and any other paste, waits.
    if (m_pasting && (field == m_pasting || isPasteKey(*event) || isMiddleClick(*event))) {
        hold(watched, *event);
        return true;
    }
    if (isPasteKey(*event)) {
        paste(*field, Selection::clipboard, quint32(static_cast<QKeyEvent *>(event)->timestamp()));
        return true;
    }
    if (isMiddleClick(*event)) {
        // The paste comes with the release, where it is.
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto *click = static_cast<QMouseEvent *>(event);
            putCaretAt(*field, watched, click->position().toPoint());
            paste(*field, Selection::primary, quint32(click->timestamp()));
        }
        return true;
    }
    if (event->type() == QEvent::ContextMenu && field->contextMenuPolicy() == Qt::DefaultContextMenu
        && !qobject_cast<QAbstractSpinBox *>(field->parentWidget())) {
        showMenu(*field, static_cast<QContextMenuEvent *>(event)->globalPos());
        return true;
    }
    return false;
}

void PasteGuard::paste(QWidget &field, Selection selection, quint32 time)
{
    if (m_pasting)
        return;
    QClipboard *clipboard = QGuiApplication::clipboard();
    const QClipboard::Mode mode = selection == Selection::clipboard ? QClipboard::Clipboard : QClipboard::Selection;
    const bool ours = mode == QClipboard::Clipboard ? clipboard->ownsClipboard() : clipboard->ownsSelection();
    if (!m_reader || ours) {
        // What the program holds itself, or a clipboard of no other program: at hand.
        if (const QMimeData *data = clipboard->mimeData(mode))
            insert(field, *data);
        return;
    }
    m_pasting = &field;
    m_reader({selection, formatsFor(field), time},
             [guard = QPointer<PasteGuard>(this)](Outcome outcome, std::unique_ptr<QMimeData> data) {
                 if (guard)
                     guard->land(outcome, std::move(data));
             });
}

void PasteGuard::land(Outcome outcome, std::unique_ptr<QMimeData> data)
{
    const QPointer<QWidget> field = std::exchange(m_pasting, nullptr);
    if (field && fieldOf(field) == field) {
        if (outcome == Outcome::received && data)
            insert(*field, *data);
        else if (outcome == Outcome::tooLarge)
            m_alerts->post({QStringLiteral("Nothing was pasted"),
                            QStringLiteral("What was copied comes to more than %1 MB, more than a paste takes.")
                                .arg(largestMegabytes)},
                           field->window());
    }
    release();
}

void PasteGuard::hold(QObject *receiver, const QEvent &event)
{
    m_held.emplace_back(receiver, std::unique_ptr<QEvent>(event.clone()));
}

void PasteGuard::release()
{
    auto held = std::exchange(m_held, {});
    for (auto next = held.begin(); next != held.end(); ++next) {
        if (m_pasting) {
            // A paste held began another: the rest waits for it, ahead of anything newer.
            m_held.insert(m_held.begin(), std::make_move_iterator(next), std::make_move_iterator(held.end()));
            return;
        }
        if (next->first)
            QCoreApplication::sendEvent(next->first, next->second.get());
    }
}

void PasteGuard::showMenu(QWidget &field, QPoint at)
{
    // Qt's own menu asks the clipboard's owner what it offers before it shows, for as
    // long as the owner takes.
    auto *menu = new QMenu(&field);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QPointer<QWidget> target(&field);
    const MenuItem paste{[this, target] {
        if (target && fieldOf(target) == target)
            this->paste(*target, Selection::clipboard);
    }};
    if (auto *line = qobject_cast<QLineEdit *>(&field))
        fill(*menu, lineMenu(*line, paste));
    else if (auto *text = qobject_cast<QTextEdit *>(&field))
        fill(*menu, editorMenu(*text, paste));
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(&field))
        fill(*menu, editorMenu(*plain, paste));
    menu->popup(at);
}

} // namespace vorlune::app
