#include "Vorlune/board/BoardKeyCommands.h"

#include "Vorlune/board/BoardModel.h"
#include "Vorlune/widgets/Toast.h"
#include "core/catalog/DesktopCatalog.h"

#include <QKeyEvent>
#include <QPointer>
#include <QTextBoundaryFinder>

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
    const qsizetype cut = finder.toPreviousBoundary();
    return cut < 0 ? QString() : text.left(cut);
}

// Control characters (Cc) and format characters (Cf) are keys, not text.
bool hasControlCharacters(const QString &text)
{
    for (const char32_t scalar : text.toUcs4()) {
        const QChar::Category category = QChar::category(scalar);
        if (category == QChar::Other_Control || category == QChar::Other_Format)
            return true;
    }
    return false;
}

} // namespace

BoardKeyEvent BoardKeyEvent::fromKeyEvent(const QKeyEvent &event)
{
    return BoardKeyEvent{event.key(), event.text(), event.modifiers()};
}

std::optional<QString> BoardKeyEvent::charactersIgnoringModifiers() const
{
    // Qt names printable keys by their Latin-1 character; with Ctrl held, text()
    // would be a control character instead.
    if (key >= 0x20 && key <= 0xff)
        return QString(QChar(key)).toLower();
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
        return true;
    case Qt::Key_Up:
        model.moveSelection(0, -1);
        return true;
    case Qt::Key_Down:
        model.moveSelection(0, 1);
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // While renaming, the arrows move the text cursor in the field.
        if (model.renamingKey())
            return false;
        model.moveSelection(event.key == Qt::Key_Left ? -1 : 1, 0);
        return true;
    case Qt::Key_Space:
        if (!model.renamingKey() && model.query().isEmpty()) {
            model.toggleFullSize();
            return true;
        }
        break;
    case Qt::Key_Escape:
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

    if (event.key == Qt::Key_Backspace)
        return handleDelete(event, model, screen);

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

    if (command || event.modifiers.testFlag(controlFlag) || event.text.isEmpty()
        || hasControlCharacters(event.text))
        return false;
    if (model.renamingKey())
        model.setRenameText(model.renameText() + event.text);
    else
        model.setQuery(model.query() + event.text);
    return true;
}

bool BoardKeyCommands::handleDelete(const BoardKeyEvent &event, BoardModel &model, QScreen *screen)
{
    if (model.renamingKey()) {
        if (!model.renameText().isEmpty())
            model.setRenameText(withoutLastCharacter(model.renameText()));
        return true;
    }
    if (event.modifiers.testFlag(commandFlag)) {
        const std::optional<Desktop> selected = model.selectedDesktop();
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

void BoardKeyCommands::closeAndSwitch(const Desktop &desktop)
{
    closeBoard();
    switchFromBoard(desktop);
}

void BoardKeyCommands::switchFromBoard(const Desktop &desktop)
{
    QPointer<BoardKeyCommands> self(this);
    m_switchTo(desktop.key, [self, desktop](SwitchOutcome outcome) {
        if (!self)
            return;
        if (outcome) {
            emit self->switchedFromBoard(desktop);
            return;
        }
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
