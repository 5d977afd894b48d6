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
    // The name typed, or none when the user cancelled (the Board's: askNameWithDialog()).
    std::function<std::optional<QString>(const BoardAlert &alert, QScreen *screen)> askName;
    // A one-button alert (the Board's: alertWithMessageBox()).
    std::function<void(const BoardAlert &alert, QScreen *screen)> showAlert;

    // A dialog with a text field; `preparePrompt` is asked before it shows.
    static std::optional<QString> askNameWithDialog(const BoardAlert &alert, QScreen *screen,
                                                    const std::function<void(QWidget &prompt)> &preparePrompt);
    static void alertWithMessageBox(const BoardAlert &alert, QScreen *screen);

    static inline const QString namePlaceholder = QStringLiteral("Name, for example Writing");

private:
    DesktopCatalog &m_catalog;
    BoardDesktopOperations &m_operations;
};

} // namespace vorlune::app
