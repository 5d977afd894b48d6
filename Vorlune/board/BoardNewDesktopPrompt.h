#pragma once

// Also declares BoardAlert, the desktop catalog, the desktop operations and QScreen.
#include "Vorlune/board/BoardDeletePrompt.h"

#include <optional>

namespace vorlune::app {

class BoardModel;

// "New Desktop" on the Board: closes it, asks for an optional name and has the
// desktop operations add a desktop on the display of the Board that asked, name
// it and switch to it.
class BoardNewDesktopPrompt {
public:
    BoardNewDesktopPrompt(DesktopCatalog &catalog, BoardDesktopOperations &operations);

    void askForNewDesktop(BoardModel &model, QScreen *screen);

    static BoardAlert capAlert(int count);
    static BoardAlert nameAlert();

    std::function<void()> closeBoard;
    // The name typed, or none when the user cancelled. None: a dialog with a text field.
    std::function<std::optional<QString>(const BoardAlert &alert, QScreen *screen)> askName;
    // A one-button alert. None: a message box.
    std::function<void(const BoardAlert &alert, QScreen *screen)> showAlert;
    // Asked before each showing of the name dialog (BoardServices::preparePrompt).
    std::function<void(QWidget &prompt)> preparePrompt;

    static inline const QString namePlaceholder = QStringLiteral("Name, for example Writing");

private:
    DesktopCatalog &m_catalog;
    BoardDesktopOperations &m_operations;
};

} // namespace vorlune::app
