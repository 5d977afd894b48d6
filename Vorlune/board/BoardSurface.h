#pragma once

#include "Vorlune/board/BoardServices.h"
#include "Vorlune/board/BoardModel.h"
#include "Vorlune/widgets/WindowActivation.h"
#include "core/catalog/Desktop.h"
#include "core/spaces/DisplaySource.h"

#include <QObject>
#include <QPointF>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;
class QScreen;

namespace vorlune::app {

class DesktopGridView;

// The Board's window on one screen: frameless, above other windows, covering the
// whole screen over a backdrop, translucent where a compositing manager runs. It
// can take the keyboard, so a Board that does not activate the application still
// receives typing.
class KeyPanel : public QWidget {
    Q_OBJECT
public:
    explicit KeyPanel(QWidget *parent = nullptr);

    // An alert standing above the panel leaves the keyboard the Board's.
    bool isKey() const { return holdsKeyboard(*this); }
    // Whether what the backdrop leaves shows through; set while the panel is hidden.
    // Without a compositing manager nothing shows through, and a window deeper than
    // the screen only costs: the X server keeps a full-screen copy of it and of its
    // frame, made anew at every showing.
    void setSeeThrough(bool on);
    // Every key pressed in the panel goes here first; true keeps it from the widgets.
    std::function<bool(const QKeyEvent &)> onKey;

signals:
    // The panel lost the keyboard.
    void resignedKey();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
};

// The Board on one screen: its panel, the grid view in it, and the model of what
// it shows. What the user asks of the Board comes from the grid view's signals,
// with points in the panel's coordinates; globalPoint() makes them global. Points
// the controller passes in are global, top-left origin.
class BoardSurface : public QObject {
    Q_OBJECT
public:
    BoardSurface(const BoardServices &services, const ScreenInfo &screen, std::optional<QString> displayUuid,
                 QObject *parent = nullptr);
    ~BoardSurface() override;

    const ScreenInfo &screen() const { return m_screen; }
    const std::optional<QString> &displayUuid() const { return m_displayUuid; }
    // The same display was found in a new screen list.
    void setScreen(const ScreenInfo &screen) { m_screen = screen; }
    // Qt's screen for this display, for prompts and alerts; the primary screen when unknown.
    QScreen *qtScreen() const;
    QRect panelFrame() const;

    BoardModel &model() const { return *m_model; }
    KeyPanel &panel() const { return *m_panel; }
    DesktopGridView &gridView() const { return *m_grid; }

    void show(bool makeKey);
    void showAsDropTarget();
    void hide();
    bool isVisible() const;
    bool ignoresMouseEvents() const { return m_ignoresMouse; }
    // Lays out the panel at the screen's size without showing it.
    void layOut();
    // Reads the windows of the desktops shown again, and their pictures.
    void refreshPreviews();

    QPointF globalPoint(QPointF windowPoint) const;
    QPointF windowPoint(QPointF globalPoint) const;
    std::optional<QString> tileKey(QPointF global) const;
    void updateDropHighlight(QPointF global);
    void setIncomingLink(const std::optional<Desktop> &desktop, QPointF global);

private:
    void setClickThrough(bool on);
    void showCovering();
    bool isCompositing() const;
    void takeKeyForHover(const std::optional<QString> &key);

    std::function<bool()> m_isCompositing;
    std::function<void(QWidget &panel)> m_prepareToMap;
    ScreenInfo m_screen;
    std::optional<QString> m_displayUuid;
    std::unique_ptr<BoardModel> m_model;
    std::unique_ptr<KeyPanel> m_panel;
    DesktopGridView *m_grid;
    bool m_ignoresMouse = false;
};

} // namespace vorlune::app
