/*
 * Lays out and paints a row of desktop chips, and turns a press and release on the same chip into
 * the picked signal. The layout is not stored: chipRects() works it out from the desktops, the
 * style and the font, and the size hint, painting and hit testing all go through it, so they
 * agree. Its rectangles match m_desktops by index. The selection and the press are remembered by
 * desktop key, so they keep their meaning when the list is replaced.
 */
#include "Vorlune/overlays/DesktopStripView.h"

#include "Vorlune/widgets/DesktopGlyph.h"
#include "Vorlune/widgets/DesktopIcon.h"
#include "Vorlune/widgets/Palette.h"
#include "Vorlune/widgets/Theme.h"
#include "core/common/AssignChanged.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace vorlune::app {

namespace {

const QColor background = Theme::stripBackground;
const QColor secondary = Theme::overlaySecondaryText;
const QColor nameColor = Theme::overlayText;

} // namespace

// Both styles are filled by position, so the values must stay in the order of the fields in
// DesktopStripStyle.
const DesktopStripStyle DesktopStripView::hoverStyle{8, 12, 8, 6, 120, 0.35, 0.12, true};
const DesktopStripStyle DesktopStripView::dragStyle{10, 14, 10, 8, 90, 0.3, 0.12, false};

DesktopStripView::DesktopStripView(const DesktopStripStyle &style, QWidget *parent) : QWidget(parent), m_style(style)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // With this attribute Qt sends the widget no mouse events, so the press and release handlers
    // stay idle and picked is not emitted by clicks.
    if (!m_style.clickable)
        setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DesktopStripView::setDesktops(const QList<Desktop> &desktops)
{
    m_desktops = desktops;
    updateGeometry();
    update();
}

void DesktopStripView::setSelectedKey(const std::optional<QString> &key)
{
    if (assignChanged(m_selectedKey, key))
        update();
}

QFont DesktopStripView::nameFont() const
{
    QFont font = this->font();
    // The floor keeps names readable: 10 pt gives 8, while 8 pt would give 6.4 and becomes 7. A
    // font sized in pixels reports -1 and also ends at 7.
    font.setPointSizeF(std::max(7.0, font.pointSizeF() * 0.8));
    return font;
}

QString DesktopStripView::shownName(const Desktop &desktop) const
{
    return QFontMetricsF(nameFont()).elidedText(desktop.displayName(), Qt::ElideRight, m_style.nameWidth);
}

QSizeF DesktopStripView::chipSize(const Desktop &desktop) const
{
    const QFontMetricsF metrics(nameFont());
    const double nameWidth = std::min(metrics.horizontalAdvance(shownName(desktop)), m_style.nameWidth);
    // The glyph sets the least width. In the hover style a 40 wide name gives 40 + 16 = 56, and a
    // 5 wide name gives 13 + 16 = 29.
    const double width = std::max(nameWidth, glyphSize) + 2 * m_style.chipPaddingX;
    const double height = glyphSize + glyphGap + metrics.height() + 2 * m_style.chipPaddingY;
    return {std::ceil(width), std::ceil(height)};
}

QList<QRectF> DesktopStripView::chipRects() const
{
    QList<QRectF> rects;
    // In the hover style the first chip starts at x = 8; if it is 56 wide, the next starts at 8 +
    // 56 + 6 = 70.
    double x = m_style.rowPadding;
    double tallest = 0;
    for (const Desktop &desktop : m_desktops)
        tallest = std::max(tallest, chipSize(desktop).height());
    for (const Desktop &desktop : m_desktops) {
        const QSizeF size = chipSize(desktop);
        rects.append(QRectF(QPointF(x, m_style.rowPadding + (tallest - size.height()) / 2), size));
        x += size.width() + spacing;
    }
    return rects;
}

QSize DesktopStripView::sizeHint() const
{
    const QList<QRectF> rects = chipRects();
    if (rects.isEmpty())
        return QSize(int(2 * m_style.rowPadding), int(2 * m_style.rowPadding));
    double height = 0;
    for (const QRectF &rect : rects)
        height = std::max(height, rect.height());
    // QRectF::right() is the true edge, x plus width, so one row padding after the last chip
    // completes the width.
    return QSize(int(std::ceil(rects.last().right() + m_style.rowPadding)),
                 int(std::ceil(height + 2 * m_style.rowPadding)));
}

std::optional<Desktop> DesktopStripView::desktopAt(QPointF point) const
{
    const QList<QRectF> rects = chipRects();
    for (qsizetype i = 0; i < rects.size(); ++i) {
        // A point in the gap between two chips or in the padding belongs to no chip.
        if (rects[i].contains(point))
            return m_desktops[i];
    }
    return std::nullopt;
}

void DesktopStripView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
    painter.drawRoundedRect(QRectF(rect()), m_style.cornerRadius, m_style.cornerRadius);

    const QList<QRectF> rects = chipRects();
    const QFont font = nameFont();
    const QFontMetricsF metrics(font);
    for (qsizetype i = 0; i < rects.size(); ++i) {
        const Desktop &desktop = m_desktops[i];
        const QRectF chip = rects[i];
        QColor tint = DesktopIcon::chosenFillOf(desktop).value_or(secondary);
        // This replaces whatever alpha the colour had, so the strength of the tint comes from the
        // style alone.
        tint.setAlphaF(float(desktop.isCurrent ? m_style.currentTint : m_style.otherTint));
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawRoundedRect(chip, Theme::keyCapRadius, Theme::keyCapRadius);

        const bool chosen = m_selectedKey && *m_selectedKey == desktop.key;
        if (chosen || desktop.isCurrent) {
            // Being chosen wins over being current: a chip that is both gets the amber outline.
            // The inset of 0.75 is half the teal pen, which keeps that line inside the chip; the
            // 2.5 wide amber line reaches 0.5 beyond it.
            QPen outline(chosen ? Palette::amber() : Palette::teal(), chosen ? 2.5 : 1.5);
            painter.setPen(outline);
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(chip.adjusted(0.75, 0.75, -0.75, -0.75), Theme::keyCapRadius, Theme::keyCapRadius);
        }

        const QRectF glyphArea(chip.left(), chip.top() + m_style.chipPaddingY, chip.width(), glyphSize);
        DesktopGlyph::paint(painter, glyphArea, desktop, glyphSize);
        painter.setPen(nameColor);
        painter.setFont(font);
        const QRectF nameArea(chip.left() + m_style.chipPaddingX, glyphArea.bottom() + glyphGap,
                              chip.width() - 2 * m_style.chipPaddingX, metrics.height());
        painter.drawText(nameArea, Qt::AlignCenter, shownName(desktop));
    }
}

void DesktopStripView::mousePressEvent(QMouseEvent *event)
{
    const auto desktop = desktopAt(event->position());
    m_pressedKey = desktop ? std::optional(desktop->key) : std::nullopt;
    event->accept();
}

void DesktopStripView::mouseReleaseEvent(QMouseEvent *event)
{
    const auto desktop = desktopAt(event->position());
    // The press is cleared whatever the release hits, so it cannot pair with a later one. An empty
    // press equals no key, so a release without a press on a chip picks nothing.
    const std::optional<QString> pressed = std::exchange(m_pressedKey, std::nullopt);
    if (desktop && pressed == desktop->key)
        emit picked(*desktop);
    event->accept();
}

} // namespace vorlune::app

#include "moc_DesktopStripView.cpp"
