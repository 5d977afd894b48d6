/*
 * Sets up a file dialog for the kind of path wanted, runs it through waitForAnswer(), and turns
 * the result into one path or nothing.
 */
#include "Vorlune/widgets/PathQuestion.h"

#include "Vorlune/widgets/WindowActivation.h"

#include <QFileDialog>

namespace vorlune::app {

std::optional<QString> askForPath(QWidget *owner, const QString &title, PathKind kind, const QString &proposedName,
                                  const QString &filter)
{
    QFileDialog dialog(owner, title);
    // Not the desktop's dialog: that one is another program's window, which neither
    // the tray nor a shortcut could bring back.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    switch (kind) {
    case PathKind::fileToOpen:
        dialog.setFileMode(QFileDialog::ExistingFile);
        break;
    // AnyFile lets the user type a name that does not exist yet, which ExistingFile would refuse.
    case PathKind::fileToSave:
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        break;
    case PathKind::folder:
        dialog.setFileMode(QFileDialog::Directory);
        // ShowDirsOnly takes effect only together with the Directory mode set just before.
        dialog.setOption(QFileDialog::ShowDirsOnly);
        break;
    }
    if (!filter.isEmpty())
        dialog.setNameFilter(filter);
    if (!proposedName.isEmpty())
        dialog.selectFile(proposedName);
    if (waitForAnswer(dialog, QuestionHolds::itsWindow) != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    // An accepted dialog without a usable path counts as a cancel, so a caller that gets a value
    // never gets an empty one.
    if (chosen.isEmpty() || chosen.front().isEmpty())
        return std::nullopt;
    return chosen.front();
}

} // namespace vorlune::app
