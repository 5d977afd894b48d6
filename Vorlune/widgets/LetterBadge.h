#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace vorlune::app {

// A number or a letter or two centred on a rounded square: the mark drawn where
// there is no symbol or icon. Sizes are fractions of the square's side.
struct LetterBadge {
    QColor fill;
    QColor ink;
    double cornerRadius = 0.22;
    // How far the square's plate sits inside it, on each side.
    double inset = 0;
    // The text's pixel size for one character, and for more.
    double letterSize = 0.6;
    double lettersSize = 0.46;
    QFont::Weight weight = QFont::Bold;

    void paint(QPainter &painter, const QRectF &square, const QString &text) const;
    // The plate and the text apart, for a mark that draws a symbol on the plate when it can.
    void paintPlate(QPainter &painter, const QRectF &square) const;
    void paintText(QPainter &painter, const QRectF &square, const QString &text) const;
};

} // namespace vorlune::app
