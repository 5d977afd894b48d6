#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringView>

namespace vorlune::app {

// A symbol of the icon font on a rounded square of `fill`, `side` points wide and
// sharp on a screen of `ratio` pixels per point; `fallback` (a letter) where the
// font is missing. The marks of the settings panes, the welcome window and About.
QPixmap symbolMark(QStringView symbol, const QString &fallback, const QColor &fill, int side, qreal ratio);

// The program's own icon: desktops side by side on the accent colour, at the
// sizes window managers and trays ask for.
QIcon applicationIcon();

} // namespace vorlune::app
