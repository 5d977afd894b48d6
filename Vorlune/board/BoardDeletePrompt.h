#pragma once

#include "core/catalog/Desktop.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

class QMessageBox;
class QPushButton;
class QScreen;
class QWidget;

namespace vorlune {
class DesktopCatalog;
}

namespace vorlune::app {

class BoardDesktopOperations;

// One question to the user before the Board deletes: its sentence, the detail
// under it and the label of the button that goes ahead ("Cancel" is the other).
struct BoardAlert {
    QString message;
    QString informativeText;
    QString confirmLabel;

    bool operator==(const BoardAlert &) const = default;
};

// Asks before the Board deletes one desktop or the empty ones, and hands a
// confirmed request to the desktop operations. One desktop job at a time: while
// one is being asked about or runs, a request is refused with a short notice.
class BoardDeletePrompt {
public:
    BoardDeletePrompt(DesktopCatalog &catalog, BoardDesktopOperations &operations);

    // The Board is closed first (`closeBoard`); refused while an add, a deletion
    // or a reorder runs.
    void confirmDelete(const Desktop &desktop, QScreen *screen);
    void confirmDeleteEmptyDesktops(const QList<Desktop> &desktops, QScreen *screen);

    BoardAlert deleteAlert(const Desktop &desktop) const;
    static BoardAlert emptyDesktopsAlert(const QList<Desktop> &desktops);
    static QString listText(const QList<Desktop> &desktops);

    std::function<void()> closeBoard;
    // True when the user confirmed (the Board's: askWithMessageBox()).
    std::function<bool(const BoardAlert &alert, QScreen *screen)> ask;

    // A warning box centred a little above the middle of the screen; true when
    // the user confirmed. `preparePrompt` is asked before it shows.
    static bool askWithMessageBox(const BoardAlert &alert, QScreen *screen,
                                  const std::function<void(QWidget &prompt)> &preparePrompt = {});
    // The prompt askWithMessageBox shows, in the Board's look; `confirm` gets its button.
    static std::unique_ptr<QMessageBox> promptBox(const BoardAlert &alert, QPushButton **confirm = nullptr,
                                                  const std::function<void(QWidget &prompt)> &preparePrompt = {});

private:
    // Says why when another desktop job runs.
    bool refusedAsBusy() const;
    bool confirmed(const BoardAlert &alert, QScreen *screen) const;

    DesktopCatalog &m_catalog;
    BoardDesktopOperations &m_operations;
};

} // namespace vorlune::app
