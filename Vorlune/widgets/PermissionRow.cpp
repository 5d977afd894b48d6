/*
 * Builds a row from a painted status mark, a wrapping title and, while the permission is missing,
 * an optional detail and button. Everything is decided in the constructor from `granted`, and the
 * class has no way to change it later, so a new state needs a new row. Parts that do not apply are
 * not created and their pointers stay null, which callers of the accessors must check.
 */
#include "Vorlune/widgets/PermissionRow.h"

#include "Vorlune/widgets/ClearSquare.h"
#include "Vorlune/widgets/Palette.h"
#include "Vorlune/widgets/SecondaryLabel.h"
#include "Vorlune/widgets/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace vorlune::app {

namespace {

// There is no symbol artwork: the tick and the warning sign are drawn here.
QPixmap statusMark(bool granted, qreal ratio)
{
    // The shapes below are laid out in this 16 by 16 square; `ratio` is passed on for the screen's
    // scale.
    const int side = 16;
    QPixmap pixmap = clearSquare(side, ratio);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (granted) {
        painter.setBrush(Palette::teal());
        // Half a unit is left free on each side, from 0.5 to 15.5, so the smoothed edge is not cut
        // off.
        painter.drawEllipse(QRectF(0.5, 0.5, side - 1, side - 1));
        painter.setPen(QPen(Theme::inkOnColor, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(QPolygonF({QPointF(4.5, 8.5), QPointF(7, 11), QPointF(11.5, 5.5)}));
    } else {
        QPainterPath triangle;
        triangle.moveTo(side / 2.0, 1);
        triangle.lineTo(side - 0.5, side - 1.5);
        triangle.lineTo(0.5, side - 1.5);
        triangle.closeSubpath();
        painter.setBrush(Theme::warning);
        painter.drawPath(triangle);
        painter.setPen(QPen(Theme::inkOnColor, 2, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(side / 2.0, 5.5), QPointF(side / 2.0, 9.5));
        // The round cap turns the point into a dot 2 wide, from 11.3 to 13.3. The bar above ends
        // at 10.5 with its cap, which leaves a gap of 0.8 between them.
        painter.drawPoint(QPointF(side / 2.0, 12.3));
    }
    return pixmap;
}

} // namespace

PermissionRow::PermissionRow(QString title, bool granted, std::optional<QString> detail, QString actionTitle,
                             std::function<void()> action, QWidget *parent)
    : QWidget(parent), m_granted(granted), m_action(std::move(action))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    auto *mark = new QLabel(this);
    mark->setPixmap(statusMark(granted, devicePixelRatioF()));
    layout->addWidget(mark, 0, Qt::AlignTop);
    // The title and the detail under it wrap, so a long sentence never widens the pane.
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new QLabel(title, this);
    // Plain text keeps a title containing markup characters from being read as rich text.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    texts->addWidget(m_title);
    if (!granted && detail) {
        m_detail = secondaryLabel(*detail, TextStyle::subheadline, this);
        texts->addWidget(m_detail);
    }
    layout->addLayout(texts, 1);

    // Tests the member because the parameter `action` has already been moved from. An empty
    // function gets no button, so the click handler never calls one.
    if (!granted && m_action) {
        m_button = new QPushButton(actionTitle, this);
        QFont font = m_button->font();
        font.setPointSizeF(font.pointSizeF() * 0.9);
        m_button->setFont(font);
        connect(m_button, &QPushButton::clicked, this, [this] { m_action(); });
        layout->addWidget(m_button, 0, Qt::AlignTop);
    }
}

} // namespace vorlune::app

#include "moc_PermissionRow.cpp"
