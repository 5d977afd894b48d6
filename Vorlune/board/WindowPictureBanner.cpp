/*
 * Draws a one-line banner whose content follows from three inputs: the previews setting, the
 * problem reported by the picture source, and whether the button was pressed since the banner was
 * last hidden. refresh() turns these into one Kind and sets the symbol, text and button from it.
 * It leaves the banner's own visibility alone and returns whether there is something to show.
 * After construction nothing here calls it, so the owner has to do so when an input changes.
 */
#include "Vorlune/board/WindowPictureBanner.h"

#include "Vorlune/state/AppSettings.h"
#include "Vorlune/widgets/Palette.h"
#include "Vorlune/widgets/Theme.h"
#include "core/spaces/WindowPictureSource.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace vorlune::app {

namespace {

// Two overlapping windows (amber) for the turn-on banner, a recording mark
// (coral) for pictures that cannot be had.
class BannerSymbol : public QWidget {
public:
    explicit BannerSymbol(QWidget *parent) : QWidget(parent) { setFixedSize(18, 18); }
    // Written by refresh() without a repaint of its own; the banner's update() redraws this child
    // along with the frame.
    WindowPictureBanner::Kind kind = WindowPictureBanner::Kind::none;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::NoBrush);
        if (kind == WindowPictureBanner::Kind::turnOn || kind == WindowPictureBanner::Kind::turnedOn) {
            painter.setPen(QPen(Palette::amber(), 1.5));
            painter.drawRoundedRect(QRectF(2, 2, 10, 8), 2, 2);
            // The windows span 2 to 12 and 6 to 16 across, so they overlap by 6 pixels and the pen
            // stays inside the 18 pixel square.
            painter.drawRoundedRect(QRectF(6, 7, 10, 8), 2, 2);
        } else {
            painter.setPen(QPen(Palette::coral(), 1.5));
            painter.drawEllipse(QRectF(2, 2, 14, 14));
            painter.setPen(Qt::NoPen);
            painter.setBrush(Palette::coral());
            // The dot runs from 6 to 12 inside a ring from 2 to 16, both centred on 9.
            painter.drawEllipse(QRectF(6, 6, 6, 6));
        }
    }
};

} // namespace

WindowPictureBanner::WindowPictureBanner(AppSettings &settings, const WindowPictureSource *pictures, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_pictures(pictures)
    , m_symbol(new BannerSymbol(this))
    , m_text(new QLabel(this))
    , m_button(new QPushButton(turnOnButtonText, this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 9, 14, 9);
    row->setSpacing(10);
    row->addWidget(m_symbol);
    m_text->setTextFormat(Qt::PlainText);
    QFont font = m_text->font();
    font.setPixelSize(Theme::bodyPixelSize);
    m_text->setFont(font);
    m_text->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::secondaryText)));
    row->addWidget(m_text);
    m_button->setFlat(true);
    m_button->setCursor(Qt::PointingHandCursor);
    QFont bold = font;
    bold.setWeight(QFont::DemiBold);
    m_button->setFont(bold);
    m_button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: transparent; padding: 0; }")
                                .arg(Palette::accent().name()));
    connect(m_button, &QPushButton::clicked, this, [this] {
        // Set before the preference, so that a refresh() run in answer to the change already finds
        // it and chooses turnedOn.
        m_justTurnedOn = true;
        m_settings.setWindowPreviews(true);
    });
    row->addWidget(m_button);
    refresh();
}

QString WindowPictureBanner::text() const
{
    return m_kind == Kind::none ? QString() : m_text->text();
}

bool WindowPictureBanner::refresh()
{
    // Without a picture source the fallback text stands in as the problem, so the banner never
    // claims that pictures are coming.
    const std::optional<QString> problem =
        m_pictures ? m_pictures->problem() : std::optional<QString>(unavailableFallback);
    const Kind was = m_kind;
    // The order decides: previews switched off hide any problem, and a problem outranks the news
    // that previews were just turned on.
    if (!m_settings.windowPreviews())
        m_kind = Kind::turnOn;
    else if (problem)
        m_kind = Kind::unavailable;
    else if (m_justTurnedOn)
        m_kind = Kind::turnedOn;
    else
        m_kind = Kind::none;
    static_cast<BannerSymbol *>(m_symbol)->kind = m_kind;
    // An unavailable banner gives the problem in its own words. For none there is no problem
    // either, so the label is emptied.
    m_text->setText(m_kind == Kind::turnOn     ? turnOnText
                    : m_kind == Kind::turnedOn ? turnedOnText
                                               : problem.value_or(QString()));
    m_button->setVisible(m_kind == Kind::turnOn);
    // The text repaints itself when it changes; the symbol and the frame only with the kind.
    if (m_kind != was)
        update();
    return m_kind != Kind::none;
}

void WindowPictureBanner::hideEvent(QHideEvent *event)
{
    // Told once, while the Board where previews were turned on stays open.
    if (!event->spontaneous())
        m_justTurnedOn = false;
    QWidget::hideEvent(event);
}

void WindowPictureBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards puts the 1 pixel border on whole pixels: in a width of 100 the line
    // runs from 0.5 to 99.5 and covers 0 to 1 and 99 to 100.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The primary label colour at 8% for the border, 5% for the fill.
    painter.setPen(QPen(Theme::withAlpha(Theme::primaryText, 20), 1));
    // 13 of 255 is about 5%, as 20 of 255 is about 8%.
    painter.setBrush(Theme::withAlpha(Theme::primaryText, 13));
    painter.drawRoundedRect(box, Theme::plateRadius, Theme::plateRadius);
}

} // namespace vorlune::app

#include "moc_WindowPictureBanner.cpp"
