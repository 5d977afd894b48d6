#pragma once

#include "Vorlune/board/BoardServices.h"
#include "core/catalog/Desktop.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QKeyEvent;
class QScreen;

namespace vorlune::app {

class BoardModel;

// One key press as the Board reads it. Inside Vorlune's own windows Ctrl is the
// command key; Super (Meta) is the control key that never types.
struct BoardKeyEvent {
    int key = 0;      // a Qt::Key
    QString text;     // the characters the keyboard produced, as typed
    Qt::KeyboardModifiers modifiers;

    static BoardKeyEvent fromKeyEvent(const QKeyEvent &event);
    // The key's own character, lower-cased, whatever modifiers are held; none
    // when the key has none.
    std::optional<QString> charactersIgnoringModifiers() const;

    bool operator==(const BoardKeyEvent &) const = default;
};

// Turns the keys pressed while the Board shows into Board commands: type to
// filter, move the selection, switch, rename, full size, dim, scope, new desktop,
// delete, jump by digit, close. It keeps no state between keys; each acts on the
// model of the surface it arrived on. Main thread only.
class BoardKeyCommands : public QObject {
    Q_OBJECT
public:
    BoardKeyCommands(DesktopCatalog &catalog, SwitchToDesktop switchTo, QObject *parent = nullptr);
    ~BoardKeyCommands() override;

    // True when the key was a command and must reach no window.
    bool handleKeyDown(const BoardKeyEvent &event, BoardModel &model, QScreen *screen);
    // The Board is already closed when this starts; it runs to its end on its own.
    void switchFromBoard(const Desktop &desktop);

    // ---- set by the Board controller ----
    std::function<void()> close;
    std::function<void(BoardModel &model, QScreen *screen)> promptNewDesktop;
    std::function<void(const Desktop &desktop, QScreen *screen)> confirmDelete;
    // None: Toast::show.
    std::function<void(const QString &text, double seconds)> showToast;

signals:
    // A switch started from the Board landed.
    void switchedFromBoard(const Desktop &desktop);

private:
    bool handleDelete(const BoardKeyEvent &event, BoardModel &model, QScreen *screen);
    void closeBoard();
    void closeAndSwitch(const Desktop &desktop);
    void toast(const QString &text) const;

    DesktopCatalog &m_catalog;
    SwitchToDesktop m_switchTo;
};

} // namespace vorlune::app
