/*
 * Takes a request for a new desktop from the Board through its checks, a name prompt and the
 * hand-over to the desktop operations. The entry point reads all it needs from the model and the
 * catalog first, then closes the Board, and only then shows an alert or asks for the name. The
 * alert texts are built apart from the dialogs that show them, so wording and widgets can change
 * separately. A cancelled prompt ends the request with nothing added.
 */
#include "Vorlune/board/BoardNewDesktopPrompt.h"

#include "Vorlune/board/BoardDesktopOperations.h"
#include "Vorlune/board/BoardPopover.h"
#include "Vorlune/board/DesktopCreator.h"
#include "Vorlune/board/BoardModel.h"
#include "Vorlune/widgets/Alerts.h"
#include "Vorlune/widgets/WindowActivation.h"
#include "core/catalog/DesktopCatalog.h"
#include "core/catalog/UnicodeText.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QVBoxLayout>

namespace vorlune::app {

// Returns nothing when the dialog is dismissed and the text as typed otherwise, so an empty string
// still means "go ahead". The caller does the trimming.
std::optional<QString> BoardNewDesktopPrompt::askNameWithDialog(const BoardAlert &alert, QScreen *screen,
                                                                const std::function<void(QWidget &prompt)> &preparePrompt)
{
    // Lives on the stack and owns its child widgets, so the field's text has to be copied out
    // before this function returns.
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Vorlune"));
    auto *column = new QVBoxLayout(&dialog);
    // As large as its content and no larger: a window manager offers no maximise
    // for a window that cannot be resized (openbox lists none in its allowed actions).
    column->setSizeConstraint(QLayout::SetFixedSize);
    auto *message = new QLabel(alert.message, &dialog);
    // A label guesses the format by default; this keeps any markup-like characters in the message
    // literal.
    message->setTextFormat(Qt::PlainText);
    QFont bold = message->font();
    bold.setBold(true);
    message->setFont(bold);
    column->addWidget(message);
    auto *detail = new QLabel(alert.informativeText, &dialog);
    detail->setTextFormat(Qt::PlainText);
    column->addWidget(detail);
    auto *field = new QLineEdit(&dialog);
    field->setPlaceholderText(namePlaceholder);
    field->setAccessibleName(QStringLiteral("Name of the new desktop"));
    field->setMinimumWidth(260);
    column->addWidget(field);
    auto *buttons = new QDialogButtonBox(&dialog);
    QPushButton *add = buttons->addButton(alert.confirmLabel, QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    // Return in the name field then confirms the prompt.
    add->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    column->addWidget(buttons);
    setUpBoardPrompt(dialog, preparePrompt);
    LiveAlerts::placeOnScreen(dialog, screen);
    field->setFocus();
    if (waitForAnswer(dialog) != QDialog::Accepted)
        return std::nullopt;
    return field->text();
}

void BoardNewDesktopPrompt::alertWithMessageBox(const BoardAlert &alert, QScreen *screen)
{
    LiveAlerts().post({alert.message, alert.informativeText}, nullptr, screen);
}

BoardNewDesktopPrompt::BoardNewDesktopPrompt(DesktopCatalog &catalog, BoardDesktopOperations &operations)
    : m_catalog(catalog), m_operations(operations)
{
}

BoardAlert BoardNewDesktopPrompt::capAlert(int count)
{
    // The title gives the display's actual count and the text below gives the cap; the two differ
    // when a display already holds more than the cap.
    return {QStringLiteral("This display already has ") + QString::number(count) + QStringLiteral(" desktops"),
            QStringLiteral("The window manager keeps at most ") + QString::number(DesktopCreator::cap)
                + QStringLiteral(". Remove one from the Board (right-click a desktop, choose Delete "
                                 "Desktop) and try again."),
            QStringLiteral("OK")};
}

BoardAlert BoardNewDesktopPrompt::nameAlert()
{
    // The name is optional: left blank, the desktop keeps the window manager's own.
    return {QStringLiteral("New desktop"),
            QStringLiteral("The window manager adds it, Vorlune gives it the name you type and takes you there."),
            QStringLiteral("Add Desktop")};
}

void BoardNewDesktopPrompt::askForNewDesktop(BoardModel &model, QScreen *screen)
{
    const int count = model.desktopCountOnBoardDisplay();
    const std::optional<DisplayId> display = model.boardDisplay();
    // Checked while the Board is still open: a refusal here leaves it open and shows only a toast.
    if (const auto reason = m_operations.busyReason()) {
        m_operations.toast(*reason, BoardDesktopOperations::resultSeconds);
        return;
    }
    // Taken before anything is added, so that a key missing from this set can be told apart as
    // new.
    QSet<QString> keysBefore;
    for (const Desktop &desktop : m_catalog.allDesktops())
        keysBefore.insert(desktop.key);
    if (closeBoard)
        closeBoard();
    if (count >= DesktopCreator::cap) {
        showAlert(capAlert(count), screen);
        return;
    }
    // Only a missing value stops here; a blank name carries on.
    const auto typed = askName(nameAlert(), screen);
    if (!typed)
        return;
    // Without a Board display the catalog's first one is used, or a default DisplayId if the
    // catalog is empty. The fallback is evaluated even when a display is set, so the emptiness
    // check must stay in front of first().
    const DisplayId target = display.value_or(m_catalog.displays().isEmpty()
                                                  ? DisplayId{}
                                                  : m_catalog.displays().first().display);
    m_operations.addDesktop(target, screen, keysBefore, UnicodeText::trimmedOfBlanks(*typed));
}

} // namespace vorlune::app
