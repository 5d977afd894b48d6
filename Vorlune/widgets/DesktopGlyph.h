#pragma once

#include "core/catalog/Desktop.h"

#include <QColor>
#include <QWidget>

class QPainter;

namespace vorlune::app {

// A desktop's mark in its colour: its symbol (the chosen one, else the one its name
// gives), or its number or initial when the symbol has no artwork.
class DesktopGlyph : public QWidget {
    Q_OBJECT
public:
    DesktopGlyph(const Desktop &desktop, double size, QWidget *parent = nullptr);

    void setDesktop(const Desktop &desktop);
    const Desktop &desktop() const { return m_desktop; }
    double glyphSize() const { return m_size; }

    QSize sizeHint() const override;

    // The chosen colour, else the one the name gives; a desktop with neither (or a
    // stored colour that does not parse) is marked in a dimmed grey.
    static QColor color(const Desktop &desktop);
    static bool hasColor(const Desktop &desktop);
    static QString text(const Desktop &desktop);
    // Draws the mark centred in `area`, its disc `size` points across.
    static void paint(QPainter &painter, const QRectF &area, const Desktop &desktop, double size);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Desktop m_desktop;
    double m_size;
};

// "Desktop" and the desktop's number, whatever its name: how a screen reader tells
// one desktop's controls from another's. The unnamed label when it has no number.
QString numberedLabel(const Desktop &desktop);

} // namespace vorlune::app
