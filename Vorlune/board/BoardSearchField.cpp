/*
 * Draws the Board's search box: a magnifying glass, the query or a placeholder, and a caret right
 * behind the text. The query is held by the model, whose queryChanged signal leads to refresh(),
 * which sets the label's text and colour together.
 */
#include "Vorlune/board/BoardSearchField.h"

#include "Vorlune/widgets/Caret.h"
#include "Vorlune/board/BoardModel.h"
#include "Vorlune/widgets/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace vorlune::app {

namespace {

// The magnifying glass, drawn since no symbol artwork ships.
class Magnifier : public QWidget {
public:
    Magnifier(double size, QColor colour, QWidget *parent = nullptr) : QWidget(parent), m_size(size), m_colour(colour)
    {
        // Two pixels are left free on each side for the pen: size 17 gives a widget of 21 by 21.
        setFixedSize(int(size + 4), int(size + 4));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double lens = m_size * 0.62;
        painter.setPen(QPen(m_colour, std::max(1.5, m_size / 10), Qt::SolidLine, Qt::RoundCap));
        painter.drawEllipse(QRectF(2, 2, lens, lens));
        // The handle starts where the lens crosses its diagonal, at about 0.5 + 0.354 of its
        // width. For size 17 the lens is 10.54 wide, and the handle runs from about 10.96 to 18.15
        // on both axes.
        const QPointF edge(2 + lens * 0.85, 2 + lens * 0.85);
        painter.drawLine(edge, QPointF(2 + m_size * 0.95, 2 + m_size * 0.95));
    }

private:
    double m_size;
    QColor m_colour;
};

} // namespace

BoardSearchField::BoardSearchField(BoardModel &model, QWidget *parent)
    : QWidget(parent), m_model(model), m_text(new QLabel(this)), m_caret(new Caret(true, this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(18, 12, 18, 12);
    row->setSpacing(10);
    row->addWidget(new Magnifier(17, Theme::secondaryText, this));
    auto *line = new QHBoxLayout;
    line->setSpacing(0);
    QFont font = m_text->font();
    font.setPixelSize(Theme::largePixelSize);
    m_text->setFont(font);
    // A query with markup characters shows as typed instead of being rendered as rich text.
    m_text->setTextFormat(Qt::PlainText);
    line->addWidget(m_text);
    line->addWidget(m_caret);
    line->addStretch(1);
    row->addLayout(line, 1);
    connect(&m_model, &BoardModel::queryChanged, this, &BoardSearchField::refresh);
    refresh();
}

QString BoardSearchField::shownText() const
{
    return m_text->text();
}

// Asks the model, not the label, so a query that reads like the placeholder still counts as typed.
bool BoardSearchField::showsPlaceholder() const
{
    return m_model.query().isEmpty();
}

void BoardSearchField::refresh()
{
    const bool empty = m_model.query().isEmpty();
    m_text->setText(empty ? placeholder : m_model.query());
    m_text->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(empty ? Theme::tertiaryText : Theme::primaryText)));
}

void BoardSearchField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards, so the one-pixel outline stays within the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(Theme::withAlpha(Theme::primaryText, int(0.09 * 255)), 1));
    painter.setBrush(Theme::withAlpha(Theme::primaryText, int(0.07 * 255)));
    painter.drawRoundedRect(box, Theme::popoverRadius, Theme::popoverRadius);
}

} // namespace vorlune::app

#include "moc_BoardSearchField.cpp"
