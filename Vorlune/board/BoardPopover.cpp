#include "Vorlune/board/BoardPopover.h"

#include "Vorlune/widgets/Theme.h"
#include "Vorlune/widgets/WheelGuard.h"

#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace vorlune::app {

void setUpBoardPopover(QWidget &popover, const QString &title, int width)
{
    popover.setAttribute(Qt::WA_TranslucentBackground);
    popover.setAttribute(Qt::WA_DeleteOnClose);
    popover.setWindowTitle(title);
    popover.setFixedWidth(width);
    popover.setPalette(Theme::boardPalette());
    popover.setStyleSheet(QStringLiteral("QLabel, QCheckBox { color: %1; }").arg(Theme::css(Theme::primaryText)));
    guardWheel(popover);
}

void setUpBoardMenu(QMenu &menu)
{
    menu.setPalette(Theme::boardPalette());
    for (QMenu *submenu : menu.findChildren<QMenu *>())
        submenu->setPalette(Theme::boardPalette());
}

void setUpBoardPrompt(QDialog &prompt)
{
    // Wide enough that a paragraph reads in a few lines instead of a tall column.
    constexpr int readableWidth = 440;
    prompt.setPalette(Theme::boardPalette());
    prompt.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::WindowStaysOnTopHint);
    for (QLabel *label : prompt.findChildren<QLabel *>()) {
        if (!label->wordWrap() || label->text().isEmpty())
            continue;
        const int textWidth = QFontMetrics(label->font()).horizontalAdvance(label->text());
        label->setMinimumWidth(std::min(textWidth, readableWidth));
    }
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
