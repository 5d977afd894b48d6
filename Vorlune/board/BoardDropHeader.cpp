/*
 * Draws a rounded bar with a small window mark and one line of text telling where a carried window
 * would land. sizeHint(), paintEvent() and sentence() each ask targetName() afresh, so no text is
 * stored here and all follow the model's selection. Measuring and drawing repeat the same offsets
 * and fonts; change them together, or the text is cut off.
 */
#include "Vorlune/board/BoardDropHeader.h"

#include "Vorlune/widgets/Palette.h"
#include "Vorlune/board/BoardModel.h"
#include "Vorlune/widgets/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace vorlune::app {

namespace {

QFont headerFont(const QFont &base, bool bold)
{
    QFont font = base;
    font.setPixelSize(22);
    font.setBold(bold);
    return font;
}

constexpr double iconWidth = 28;

} // namespace

BoardDropHeader::BoardDropHeader(BoardModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A longer name needs a wider header. The size policy is fixed, so the layout takes the new
    // hint only after updateGeometry(); update() alone would repaint at the old width.
    connect(&m_model, &BoardModel::selectedKeyChanged, this, [this] {
        updateGeometry();
        update();
    });
}

std::optional<QString> BoardDropHeader::targetName() const
{
    const auto desktop = m_model.selectedDesktop();
    // The current desktop counts as no target, so the idle sentence shows for it.
    if (!desktop || desktop->isCurrent)
        return std::nullopt;
    return desktop->displayName();
}

QString BoardDropHeader::sentence() const
{
    const auto name = targetName();
    return name ? releaseText + *name : idleText;
}

QSize BoardDropHeader::sizeHint() const
{
    const auto name = targetName();
    double width = QFontMetricsF(headerFont(font(), false)).horizontalAdvance(name ? releaseText : idleText);
    if (name)
        width += QFontMetricsF(headerFont(font(), true)).horizontalAdvance(*name);
    // Margin 22, icon 28, gap 12, text, margin 22: a text 200.3 wide gives 284.3, rounded up to
    // 285 so that its end is not clipped.
    return QSize(int(std::ceil(22 + iconWidth + 12 + width + 22)), 12 + 30 + 12);
}

void BoardDropHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::withAlpha(Theme::primaryText, int(0.08 * 255)));
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);

    // A window with a plus: the carried window's mark.
    const QRectF icon(22, box.center().y() - 10, iconWidth - 4, 20);
    painter.setPen(QPen(Palette::amber(), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(icon, 3, 3);
    painter.drawLine(icon.topLeft() + QPointF(0, 5), icon.topRight() + QPointF(0, 5));
    painter.drawLine(QPointF(icon.center().x(), icon.center().y() - 1), QPointF(icon.center().x(), icon.bottom() - 3));
    painter.drawLine(QPointF(icon.center().x() - 4, icon.center().y() + 3.5),
                     QPointF(icon.center().x() + 4, icon.center().y() + 3.5));

    double x = 22 + iconWidth + 12;
    const auto name = targetName();
    const QFont regular = headerFont(font(), false);
    painter.setPen(Theme::primaryText);
    painter.setFont(regular);
    const QString lead = name ? releaseText : idleText;
    painter.drawText(QRectF(x, 0, box.width() - x, box.height()), Qt::AlignVCenter | Qt::AlignLeft, lead);
    if (name) {
        // The lead ends in a space, which its advance includes, so the bold name needs no gap of
        // its own.
        x += QFontMetricsF(regular).horizontalAdvance(lead);
        painter.setFont(headerFont(font(), true));
        painter.drawText(QRectF(x, 0, box.width() - x, box.height()), Qt::AlignVCenter | Qt::AlignLeft, *name);
    }
}

} // namespace vorlune::app

#include "moc_BoardDropHeader.cpp"
