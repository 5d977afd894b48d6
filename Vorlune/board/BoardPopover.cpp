#include "Vorlune/board/BoardPopover.h"

#include "Vorlune/widgets/Theme.h"
#include "Vorlune/widgets/WheelGuard.h"

#include <QPainter>
#include <QWidget>

namespace vorlune::app {

void setUpBoardPopover(QWidget &popover, const QString &title, int width)
{
    popover.setAttribute(Qt::WA_TranslucentBackground);
    popover.setAttribute(Qt::WA_DeleteOnClose);
    popover.setWindowTitle(title);
    popover.setFixedWidth(width);
    popover.setStyleSheet(QStringLiteral("QLabel, QCheckBox { color: %1; }").arg(Theme::css(Theme::primaryText)));
    guardWheel(popover);
}

void paintBoardPopoverFrame(QPainter &painter, const QWidget &popover)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Theme::hairline, 1));
    painter.setBrush(Theme::popoverBackground);
    painter.drawRoundedRect(QRectF(popover.rect()).adjusted(0.5, 0.5, -0.5, -0.5), Theme::popoverRadius,
                            Theme::popoverRadius);
}

} // namespace vorlune::app
