#pragma once

#include <QString>
#include <optional>

class QWidget;

namespace vorlune::app {

// What the user is asked to choose.
enum class PathKind { fileToOpen, fileToSave, folder };

// Asks for a path in a file dialog of this program's own, modal to `owner`'s window
// only, and waits for the answer (waitForAnswer()): the tray and the shortcuts answer
// meanwhile, and bring the dialog back, with `owner`'s window, once it is out of sight.
// A file to save is offered under `proposedName`, among the kinds of file `filter`
// names ("CSV files (*.csv)"). Nothing when the user cancels.
std::optional<QString> askForPath(QWidget *owner, const QString &title, PathKind kind,
                                  const QString &proposedName = {}, const QString &filter = {});

} // namespace vorlune::app
