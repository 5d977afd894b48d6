#pragma once

#include <QString>

class QPainter;
class QWidget;

namespace vorlune::app {

// Makes `popover` one of the Board's popovers: translucent around its rounded
// frame, deleted when closed, `width` wide, with light labels and check boxes;
// its sliders and pickers take the wheel only with the keyboard focus.
void setUpBoardPopover(QWidget &popover, const QString &title, int width);

// The rounded, hairline-bordered frame behind a Board popover's controls.
void paintBoardPopoverFrame(QPainter &painter, const QWidget &popover);

} // namespace vorlune::app
