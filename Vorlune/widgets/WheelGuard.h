#pragma once

class QWidget;

namespace vorlune::app {

// Sliders, pickers and number fields inside `root` take the mouse wheel only
// while they have the keyboard focus (a click or Tab gives it); otherwise the
// wheel goes on to what holds them, so a user scrolling a pane past a control
// never changes its value. Controls added to `root` later are covered too.
void guardWheel(QWidget &root);

} // namespace vorlune::app
