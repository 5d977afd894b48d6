#pragma once

#include <QString>
#include <functional>

class QDialog;
class QMenu;
class QPainter;
class QWidget;

namespace vorlune::app {

// Makes `popover` one of the Board's popovers: translucent around its rounded
// frame, deleted when closed, `width` wide, in the Board's dark palette;
// its sliders and pickers take the wheel only with the keyboard focus.
void setUpBoardPopover(QWidget &popover, const QString &title, int width);

// Gives a menu the Board opens, and its submenus, the Board's dark palette.
void setUpBoardMenu(QMenu &menu);

// Makes a prompt the Board opens look like the Board: its dark palette, as wide
// as its text needs within a readable measure, with a title bar but without the
// minimise and maximise buttons a prompt cannot use. `prepareToMap`, when given,
// is asked before each showing to tell the window manager so. Where the window
// manager minimises it all the same, the prompt ends as Cancel does.
void setUpBoardPrompt(QDialog &prompt, const std::function<void(QWidget &prompt)> &prepareToMap = {});

// The rounded, hairline-bordered frame behind a Board popover's controls.
void paintBoardPopoverFrame(QPainter &painter, const QWidget &popover);

} // namespace vorlune::app
