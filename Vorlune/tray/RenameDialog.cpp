/*
 * Asks for a desktop's name and hands the answer to the catalog. renameDesktopAlert runs the whole
 * course: it shows the dialog, waits, and calls save only after acceptance, so cancelling leaves
 * the catalog untouched. The dialog keeps the desktop's key rather than the desktop, and a refusal
 * by the catalog comes back as text, which is then posted as an alert.
 */
#include "Vorlune/tray/RenameDialog.h"

#include "Vorlune/widgets/WindowActivation.h"
#include "core/catalog/DesktopCatalog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vorlune::app {

RenameDialog::RenameDialog(const Desktop &desktop, QWidget *parent) : QDialog(parent), m_key(desktop.key)
{
    // A desktop given only a colour, an icon or a shortcut has a record but no name yet.
    m_title = desktop.hasName() ? QStringLiteral("Rename \"") + desktop.displayName() + u'"'
                                : QStringLiteral("Name ") + desktop.displayName();
    setWindowTitle(m_title);

    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(m_title, this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    // The heading contains a name the user typed; left to detect the format itself, the label
    // would render a name such as "<b>Work</b>" as markup.
    heading->setTextFormat(Qt::PlainText);
    layout->addWidget(heading);
    auto *info = new QLabel(QStringLiteral("This name shows in the tray and is what you say to switch here."), this);
    info->setWordWrap(true);
    layout->addWidget(info);

    // The record is read only when there is a name; otherwise the field starts empty and shows its
    // placeholder.
    m_field = new QLineEdit(desktop.hasName() ? desktop.record->name : QString(), this);
    m_field->setPlaceholderText(QStringLiteral("Desktop name"));
    m_field->setAccessibleName(m_field->placeholderText());
    m_field->setMinimumWidth(260);
    layout->addWidget(m_field);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *save = buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    // Enter in the name field then saves.
    save->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    m_field->setFocus();
}

// Returns nothing on success and the error's description on refusal. The text goes to the catalog
// exactly as typed, so any rule about names is the catalog's to apply.
std::optional<QString> RenameDialog::save(DesktopCatalog &catalog) const
{
    const auto renamed = catalog.rename(m_key, m_field->text());
    if (!renamed)
        return renamed.error().description();
    return std::nullopt;
}

void renameDesktopAlert(const Desktop &desktop, DesktopCatalog &catalog, Alerts &alerts)
{
    RenameDialog dialog(desktop);
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
    bringForward(dialog);
    if (waitForAnswer(dialog) != QDialog::Accepted)
        return;
    if (const auto refusal = dialog.save(catalog))
        alerts.post({RenameDialog::errorTitle, *refusal, RenameDialog::errorTitle}, nullptr);
}

} // namespace vorlune::app

#include "moc_RenameDialog.cpp"
