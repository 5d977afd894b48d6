/*
 * Passes each key press through a fixed row of tests, and the first that claims it ends the run:
 * an open popover, the named keys, the rename field, Ctrl shortcuts, Backspace, digits, and last
 * plain typing into the name or the query. The order carries meaning, since one key does different
 * things depending on what is open, so a new key has to be put in at the right place. Rename edits
 * work on a copy of the model's line and are written back through its setter. Closing, prompting
 * and deleting are left to callbacks, each of which may be unset.
 */
#include "Vorlune/board/BoardKeyCommands.h"

#include "Vorlune/board/BoardModel.h"
#include "Vorlune/widgets/Toast.h"
#include "core/catalog/DesktopCatalog.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPointer>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <iterator>

namespace vorlune::app {

namespace {

constexpr Qt::KeyboardModifier commandFlag = Qt::ControlModifier;
constexpr Qt::KeyboardModifier controlFlag = Qt::MetaModifier;

// Without its last character as the user sees it, so an emoji or an accented
// letter goes at once and never leaves half a surrogate pair behind.
QString withoutLastCharacter(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    // For "ab" and an emoji of two UTF-16 units the finder goes from 4 back to 2, which leaves
    // "ab". In an empty text there is no earlier boundary and it gives -1.
    const qsizetype cut = finder.toPreviousBoundary();
    return cut < 0 ? QString() : text.left(cut);
}

// Control characters (Cc) and format characters (Cf) are keys, not text.
bool hasControlCharacters(const QString &text)
{
    // Works on whole code points: seen as QChars, a format character beyond U+FFFF would be two
    // surrogates, whose category is neither of the two looked for.
    for (const char32_t scalar : text.toUcs4()) {
        const QChar::Category category = QChar::category(scalar);
        if (category == QChar::Other_Control || category == QChar::Other_Format)
            return true;
    }
    return false;
}

// The keys every text field answers to, as this desktop binds them: edits the rename
// under way and says whether the key was one of them.
bool editRename(const BoardKeyEvent &event, BoardModel &model)
{
    using Direction = EditableLine::Direction;
    using Step = EditableLine::Step;
    struct Move {
        QKeySequence::StandardKey key;
        Direction direction;
        Step step;
    };
    constexpr Direction back = Direction::backward, on = Direction::forward;
    // A name is a single line, so start and end of line, block and document all come to the same
    // step.
    static constexpr Move moves[] = {
        {QKeySequence::MoveToPreviousChar, back, Step::character},  {QKeySequence::MoveToNextChar, on, Step::character},
        {QKeySequence::MoveToPreviousWord, back, Step::word},       {QKeySequence::MoveToNextWord, on, Step::word},
        {QKeySequence::MoveToStartOfLine, back, Step::line},        {QKeySequence::MoveToEndOfLine, on, Step::line},
        {QKeySequence::MoveToStartOfBlock, back, Step::line},       {QKeySequence::MoveToEndOfBlock, on, Step::line},
        {QKeySequence::MoveToStartOfDocument, back, Step::line},    {QKeySequence::MoveToEndOfDocument, on, Step::line},
    };
    static constexpr Move selections[] = {
        {QKeySequence::SelectPreviousChar, back, Step::character},  {QKeySequence::SelectNextChar, on, Step::character},
        {QKeySequence::SelectPreviousWord, back, Step::word},       {QKeySequence::SelectNextWord, on, Step::word},
        {QKeySequence::SelectStartOfLine, back, Step::line},        {QKeySequence::SelectEndOfLine, on, Step::line},
        {QKeySequence::SelectStartOfBlock, back, Step::line},       {QKeySequence::SelectEndOfBlock, on, Step::line},
        {QKeySequence::SelectStartOfDocument, back, Step::line},    {QKeySequence::SelectEndOfDocument, on, Step::line},
    };
    static constexpr Move erasures[] = {
        {QKeySequence::Backspace, back, Step::character},           {QKeySequence::Delete, on, Step::character},
        {QKeySequence::DeleteStartOfWord, back, Step::word},        {QKeySequence::DeleteEndOfWord, on, Step::word},
        {QKeySequence::DeleteEndOfLine, on, Step::line},
    };

    // The press is rebuilt as a Qt event because matches() knows the platform's key bindings.
    const QKeyEvent key(QEvent::KeyPress, event.key, event.modifiers, event.text);
    // A copy: the model sees nothing before setRenameLine() at the end, and a line that comes out
    // equal is not announced.
    EditableLine line = model.renameLine();
    const auto found = [&key](const auto &table) {
        return std::find_if(std::begin(table), std::end(table), [&key](const Move &move) { return key.matches(move.key); });
    };
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (const auto move = found(moves); move != std::end(moves)) {
        line.move(move->direction, move->step);
    } else if (const auto selection = found(selections); selection != std::end(selections)) {
        line.move(selection->direction, selection->step, true);
    } else if (const auto erasure = found(erasures); erasure != std::end(erasures)) {
        line.erase(erasure->direction, erasure->step);
    } else if (key.matches(QKeySequence::SelectAll)) {
        line.selectAll();
    } else if (key.matches(QKeySequence::Deselect)) {
        line.deselect();
    } else if (key.matches(QKeySequence::DeleteCompleteLine)) {
        line.selectAll();
        line.erase(Direction::backward, Step::character);
    } else if (key.matches(QKeySequence::Undo)) {
        line.undo();
    } else if (key.matches(QKeySequence::Redo)) {
        line.redo();
    } else if (key.matches(QKeySequence::Copy) || key.matches(QKeySequence::Cut)) {
        if (line.hasSelection() && clipboard)
            clipboard->setText(line.selectedText());
        if (key.matches(QKeySequence::Cut))
            line.erase(Direction::backward, Step::character);
    } else if (key.matches(QKeySequence::Paste)) {
        // One line: a pasted line break would end up in the name.
        if (clipboard)
            line.insert(clipboard->text().split(u'\n').value(0).remove(u'\r'));
    } else {
        // No editing key: the model is untouched, and handleKeyDown() goes on to its shortcuts and
        // to typing.
        return false;
    }
    model.setRenameLine(line);
    return true;
}

} // namespace

BoardKeyEvent BoardKeyEvent::fromKeyEvent(const QKeyEvent &event)
{
    return BoardKeyEvent{event.key(), event.text(), event.modifiers()};
}

// Key_N is 0x4e, so Ctrl+N and Ctrl+Shift+N both give "n", and the shortcuts compare with lower
// case only.
std::optional<QString> BoardKeyEvent::charactersIgnoringModifiers() const
{
    // Qt names printable keys by their Latin-1 character; with Ctrl held, text()
    // would be a control character instead.
    if (key >= 0x20 && key <= 0xff)
        return QString(QChar(key)).toLower();
    // Other keys have only the text they produced; one that produced none, such as Shift alone,
    // has no character.
    if (text.isEmpty())
        return std::nullopt;
    return text.toLower();
}

BoardKeyCommands::BoardKeyCommands(DesktopCatalog &catalog, SwitchToDesktop switchTo, QObject *parent)
    : QObject(parent), m_catalog(catalog), m_switchTo(std::move(switchTo))
{
}

BoardKeyCommands::~BoardKeyCommands() = default;

bool BoardKeyCommands::handleKeyDown(const BoardKeyEvent &event, BoardModel &model, QScreen *screen)
{
    const bool command = event.modifiers.testFlag(commandFlag);

    // An open popover takes every key but Escape, which closes both.
    if (model.editingKey() || model.settingsOpen()) {
        if (event.key != Qt::Key_Escape)
            return false;
        model.setEditingKey(std::nullopt);
        model.setSettingsOpen(false);
        return true;
    }

    switch (event.key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // When the scope cannot change, Tab falls through to the end, where its text counts as a
        // control character and the key is left unclaimed.
        if (!model.renamingKey() && model.showsScopePicker()) {
            model.nextScope();
            return true;
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (model.renamingKey()) {
            model.commitRename();
            return true;
        }
        if (const std::optional<Desktop> selected = model.selectedDesktop()) {
            if (command)
                model.beginRename(selected->key);
            else
                closeAndSwitch(*selected);
        }
        // Claimed even with nothing selected, so that Return goes no further.
        return true;
    case Qt::Key_Up:
        // Up and Down work during a rename too: the selection moves, while the rename stays with
        // the key it began on.
        model.moveSelection(0, -1);
        return true;
    case Qt::Key_Down:
        model.moveSelection(0, 1);
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // While renaming, the arrows move the text cursor in the field.
        if (model.renamingKey())
            break;
        model.moveSelection(event.key == Qt::Key_Left ? -1 : 1, 0);
        return true;
    case Qt::Key_Space:
        // Space enlarges a tile only while there is no text it could belong to; in a query or a
        // name it is typed like any other character.
        if (!model.renamingKey() && model.query().isEmpty()) {
            model.toggleFullSize();
            return true;
        }
        break;
    case Qt::Key_Escape:
        // Escape takes back one layer per press: first the rename, dropped without saving, then
        // the full-size tile, then the Board itself.
        if (model.renamingKey())
            model.setRenamingKey(std::nullopt);
        else if (model.expandedKey())
            model.setExpandedKey(std::nullopt);
        else
            closeBoard();
        return true;
    default:
        break;
    }

    // Has to come before the Ctrl shortcuts: Ctrl+A selects the name's text here, while further
    // down it is claimed without any effect.
    if (model.renamingKey() && editRename(event, model))
        return true;

    const std::optional<QString> bare = event.charactersIgnoringModifiers();
    if (command && bare) {
        if (*bare == QLatin1String("d")) {
            model.toggleDim();
            return true;
        }
        if (*bare == QLatin1String("n")) {
            if (promptNewDesktop)
                promptNewDesktop(model, screen);
            return true;
        }
        if (*bare == QLatin1String("a"))
            return true;
        if (*bare == QLatin1String("w")) {
            closeBoard();
            return true;
        }
    }

    // Backspace brings a control character as its text, so the typing step at the end would turn
    // it away.
    if (event.key == Qt::Key_Backspace)
        return handleDelete(event, model, screen);

    // With two tiles listed, "3" finds no target and falls through to become the first character
    // of the query. Once the query has text, digits are typed as well.
    if (!model.renamingKey() && model.query().isEmpty() && bare && bare->size() == 1) {
        bool isNumber = false;
        const int digit = bare->toInt(&isNumber);
        if (isNumber && digit >= 1 && digit <= 9) {
            if (const std::optional<Desktop> target = model.desktopAtDigit(digit)) {
                closeAndSwitch(*target);
                return true;
            }
        }
    }

    // Keys held with Ctrl or Super, and keys without printable text, go back unclaimed rather than
    // into the query.
    if (command || event.modifiers.testFlag(controlFlag) || event.text.isEmpty()
        || hasControlCharacters(event.text))
        return false;
    if (model.renamingKey()) {
        EditableLine line = model.renameLine();
        line.insert(event.text);
        model.setRenameLine(line);
    } else
        model.setQuery(model.query() + event.text);
    return true;
}

bool BoardKeyCommands::handleDelete(const BoardKeyEvent &event, BoardModel &model, QScreen *screen)
{
    // editRename() has had its turn by now, so this serves a Backspace whose modifiers match none
    // of the bindings there.
    if (model.renamingKey()) {
        EditableLine line = model.renameLine();
        line.erase(EditableLine::Direction::backward, EditableLine::Step::character);
        model.setRenameLine(line);
        return true;
    }
    if (event.modifiers.testFlag(commandFlag)) {
        const std::optional<Desktop> selected = model.selectedDesktop();
        // Ctrl+Backspace has two meanings: it asks to delete the selected desktop if that is
        // possible, and otherwise clears the whole query.
        if (selected && m_catalog.isDeletable(*selected)) {
            if (confirmDelete)
                confirmDelete(*selected, screen);
        } else {
            model.setQuery(QString());
        }
        return true;
    }
    if (!model.query().isEmpty())
        model.setQuery(withoutLastCharacter(model.query()));
    return true;
}

void BoardKeyCommands::closeBoard()
{
    if (close)
        close();
}

// `desktop` must be the caller's own copy, as it is in handleKeyDown(): closing the Board may
// change the model's list, and a reference into that could dangle.
void BoardKeyCommands::closeAndSwitch(const Desktop &desktop)
{
    closeBoard();
    switchFromBoard(desktop);
}

void BoardKeyCommands::switchFromBoard(const Desktop &desktop)
{
    // The outcome can arrive after this object is gone; the guarded pointer is then null and the
    // outcome is dropped. The desktop is captured by value for the same reason.
    QPointer<BoardKeyCommands> self(this);
    m_switchTo(desktop.key, [self, desktop](SwitchOutcome outcome) {
        if (!self)
            return;
        if (outcome) {
            emit self->switchedFromBoard(desktop);
            return;
        }
        // Being there already is neither a landing nor a failure, so it gives no signal and no
        // message.
        if (!outcome.error().is(SwitchError::Kind::alreadyThere))
            self->toast(outcome.error().description());
    });
}

void BoardKeyCommands::toast(const QString &text) const
{
    Toast::showThrough(showToast, text, Toast::standardDuration);
}

} // namespace vorlune::app

#include "moc_BoardKeyCommands.cpp"
