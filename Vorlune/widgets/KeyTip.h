#pragma once

#include <QFont>
#include <QPointF>
#include <QString>

class QPainter;

namespace vorlune::app {

// A keyboard tip as the Board shows them: the key's name on a faint rounded cap,
// then what the key does, both light on the Board's dark ground.
struct KeyTip {
    QString key;
    QString label;

    // The key in the monospaced face, the label in `base`'s, both `pixels` high.
    static QFont keyFont(double pixels = defaultPixels);
    static QFont labelFont(const QFont &base, double pixels = defaultPixels);

    double capWidth(const QFont &keyFont) const;
    // The cap, the gap and the label.
    double width(const QFont &keyFont, const QFont &labelFont) const;
    // Draws the tip from `topLeft`, `height` high.
    void paint(QPainter &painter, QPointF topLeft, double height, const QFont &keyFont, const QFont &labelFont) const;

    static constexpr double defaultPixels = 20;
    static constexpr double capPadding = 12;
    static constexpr double gap = 9;
    static constexpr double cornerRadius = 8;
};

} // namespace vorlune::app
