#pragma once

#include <QPixmap>

namespace vorlune::app {

// A transparent square `side` points wide, sharp on a screen of `ratio` pixels per
// point: the canvas of the marks and icons the program draws itself.
QPixmap clearSquare(int side, qreal ratio);

} // namespace vorlune::app
