/*
 * Draws a small frameless, always-on-top tab in a window of its own and calls onOpen when a mouse
 * button goes down on it. Painting depends on the widget's size, the theme and the application
 * font; the key plays no part in it.
 */
#include "Vorlune/notes/NubPanel.h"

#include "Vorlune/widgets/StandaloneUtility.h"
#include "Vorlune/widgets/Theme.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace vorlune::app {

NubPanel::NubPanel(QString key)
    : QWidget(nullptr, standaloneUtility | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                           | Qt::WindowDoesNotAcceptFocus)
    , m_key(std::move(key))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setWindowTitle(QStringLiteral("Note"));
    setAccessibleName(QStringLiteral("Note"));
    resize(nubSize);
}

NubPanel::~NubPanel() = default;

void NubPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(shape, Theme::noteTabBackground);

    QFont font = QApplication::font();
    font.setPointSizeF(10);
    font.setWeight(QFont::Medium);
    painter.setFont(font);
    painter.setPen(Theme::withAlpha(Theme::overlayText, 230));
    // Turned a quarter to the left, so it reads upwards along the tall side.
    painter.translate(width() / 2.0, height() / 2.0);
    painter.rotate(-90);
    // After the turn the text runs along the tall side, so width and height swap: a 24 by 120 tab
    // gives a rectangle 120 wide and 24 high, centred on the moved origin.
    const QRectF label(-height() / 2.0, -width() / 2.0, height(), width());
    painter.drawText(label, Qt::AlignCenter, QStringLiteral("Note"));
}

void NubPanel::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    // No button is checked, and Qt's default double-click handler calls this too, so onOpen can
    // run twice in a row.
    if (onOpen)
        onOpen();
}

} // namespace vorlune::app

#include "moc_NubPanel.cpp"
