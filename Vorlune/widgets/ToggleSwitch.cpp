/*
 * Draws a labelled switch by hand on top of QAbstractButton, which keeps the checked state and
 * handles clicks and keys. Painting reads that state afresh each time, so the widget stores
 * nothing of its own. The size hints and paintEvent() share the track's dimensions and must change
 * together.
 */
#include "Vorlune/widgets/ToggleSwitch.h"

#include "Vorlune/widgets/Palette.h"
#include "Vorlune/widgets/Theme.h"

#include <QPainter>
#include <QStyleOptionFocusRect>

namespace vorlune::app {

ToggleSwitch::ToggleSwitch(const QString &text, QWidget *parent) : QAbstractButton(parent)
{
    setText(text);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize ToggleSwitch::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Text 100 wide asks for 150 pixels; painting then leaves it 103, after the 12-pixel gap and
    // the 1-pixel right margin.
    return {metrics.horizontalAdvance(text()) + 16 + trackWidth, std::max(metrics.height(), trackHeight) + 6};
}

QSize ToggleSwitch::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    // Room for about six average characters; paintEvent() elides longer text.
    return {trackWidth + 16 + metrics.averageCharWidth() * 6, std::max(metrics.height(), trackHeight) + 6};
}

bool ToggleSwitch::hitButton(const QPoint &pos) const
{
    // The whole row answers a click, as the label of a switch does.
    return rect().contains(pos);
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const QRect track(width() - trackWidth - 1, (height() - trackHeight) / 2, trackWidth, trackHeight);
    const QRect label(0, 0, track.left() - 12, height());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(text(), Qt::ElideRight, label.width()));

    QColor fill = isChecked() ? Palette::teal() : palette().color(QPalette::Mid);
    if (!isEnabled())
        fill.setAlphaF(0.4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, trackHeight / 2.0, trackHeight / 2.0);

    const int knob = trackHeight - 4;
    // QRect::right() is the last pixel inside, so - 1 leaves a 2-pixel gap as on the left: at
    // width 200 the track spans 165 to 198, and the 16-pixel knob starts at 181 when on, 167 when
    // off.
    const int knobX = isChecked() ? track.right() - knob - 1 : track.left() + 2;
    painter.setBrush(Theme::inkOnColor);
    painter.drawEllipse(QRect(knobX, track.top() + 2, knob, knob));

    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
        // The radius grows by the same 2 pixels as the rectangle, keeping the ring parallel to the
        // track.
        painter.drawRoundedRect(track.adjusted(-2, -2, 2, 2), trackHeight / 2.0 + 2, trackHeight / 2.0 + 2);
    }
}

} // namespace vorlune::app

#include "moc_ToggleSwitch.cpp"
