/*
 * Paints a thin bar and blinks it by repainting rather than hiding the widget, on a timer that
 * runs from its show event to its hide event.
 */
#include "Vorlune/widgets/Caret.h"

#include "Vorlune/widgets/Theme.h"
#include "core/common/AssignChanged.h"

#include <QPainter>

namespace vorlune::app {

Caret::Caret(bool on, QWidget *parent) : QWidget(parent), m_on(on)
{
    setFixedSize(2, 22);
    m_timer.setInterval(blinkMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { setOn(!m_on); });
}

// Leaves the timer's phase alone, so the next flip may come sooner than blinkMs after a call from
// outside.
void Caret::setOn(bool on)
{
    if (assignChanged(m_on, on))
        update();
}

void Caret::paintEvent(QPaintEvent *)
{
    if (!m_on)
        return;
    QPainter painter(this);
    painter.fillRect(QRectF(0, 0, 1.5, 22), Theme::primaryText);
}

void Caret::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_timer.start();
}

void Caret::hideEvent(QHideEvent *event)
{
    m_timer.stop();
    QWidget::hideEvent(event);
}

} // namespace vorlune::app

#include "moc_Caret.cpp"
