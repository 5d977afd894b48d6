/*
 * Lays out the row along the Board's lower edge: chips to add a desktop, delete empty ones and
 * link displays, then the key tips. Signals from the model and settings, as well as resizes, all
 * end in refresh(), which decides what is shown and gives the chips their sizes and drawings. The
 * add and delete chips only emit signals, while the link chip writes its setting through
 * setLinked(). Its sliding knob lives in m_knob: refresh() sets it, m_knobTicker repaints it and
 * knobPosition() reads it.
 */
#include "Vorlune/board/BoardBottomBar.h"

#include "Vorlune/state/AppSettings.h"
#include "Vorlune/board/DesktopCreator.h"
#include "Vorlune/board/BoardModel.h"
#include "Vorlune/state/SystemLog.h"
#include "Vorlune/widgets/EaseOut.h"
#include "Vorlune/widgets/Theme.h"
#include "core/catalog/DesktopCatalog.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace vorlune::app {

namespace {

const QColor barPrimary = Theme::primaryText;

QColor barAlpha(QColor colour, double a)
{
    colour.setAlphaF(float(a));
    return colour;
}

QColor secondary()
{
    return Theme::secondaryText;
}

// A plain button: its content on a faint rounded plate; the whole plate clicks. A
// button to a screen reader too, whose press clicks it; the keyboard stays with the
// Board's search.
class Chip : public QAbstractButton {
public:
    Chip(QWidget *content, std::function<void()> clicked, QWidget *parent) : QAbstractButton(parent)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(14, 10, 14, 10);
        // The content has to stay the first item of this layout and be a Drawing: refresh()
        // fetches it with itemAt(0) and casts it without a check.
        row->addWidget(content);
        // Lets presses on the content fall through to the chip, which does the clicking.
        content->setAttribute(Qt::WA_TransparentForMouseEvents);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        connect(this, &QAbstractButton::clicked, this, std::move(clicked));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(barAlpha(barPrimary, 0.07));
        painter.drawRoundedRect(QRectF(rect()), Theme::tileRadius, Theme::tileRadius);
    }
    // Accepting the press keeps it from the parent and brings the matching release here. The base
    // class is not called, so the button takes on no pressed state.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        event->accept();
        // Letting go outside the plate cancels the click.
        if (rect().contains(event->position().toPoint()))
            click();
    }
};

// Draws what `paint` draws in a fixed size.
class Drawing : public QWidget {
public:
    // `paint` must hold a function, since paintEvent() calls it without checking.
    Drawing(QSize size, std::function<void(QPainter &, QSize)> paint, QWidget *parent)
        : QWidget(parent), m_paint(std::move(paint))
    {
        setFixedSize(size);
    }
    void setPaint(std::function<void(QPainter &, QSize)> paint)
    {
        // The new function keeps whatever values it captured, so a caller has to set another one
        // when those change.
        m_paint = std::move(paint);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        m_paint(painter, size());
    }

private:
    std::function<void(QPainter &, QSize)> m_paint;
};

QFont sized(const QFont &base, double pixels, QFont::Weight weight)
{
    QFont font = base;
    // Qt wants a pixel size above zero, hence the lower bound. Sizes are rounded: 14.4 gives 14.
    font.setPixelSize(std::max(1, int(std::lround(pixels))));
    font.setWeight(weight);
    return font;
}

// Leaves its font and pen set on the painter; later drawing has to choose its own.
void drawText(QPainter &painter, const QRectF &rect, const QString &text, const QFont &font, const QColor &colour,
              Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(rect, align, text);
}

} // namespace

// The constructor makes one widget for each tip, in this order from left to right.
QList<KeyTip> BoardBottomBar::keyTips()
{
    return {{QStringLiteral("↩"), QStringLiteral("switch")},     {QStringLiteral("space"), QStringLiteral("full size")},
            {QStringLiteral("1-9"), QStringLiteral("jump")},     {QStringLiteral("Ctrl+↩"), QStringLiteral("rename")},
            {QStringLiteral("Ctrl+D"), QStringLiteral("dim")},   {QStringLiteral("Ctrl+⌫"), QStringLiteral("delete")},
            {QStringLiteral("esc"), QStringLiteral("close")}};
}

BoardBottomBar::BoardBottomBar(AppSettings &settings, BoardModel &model, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_model(model)
    , m_knobTicker(Clock::system(), [this] {
        // Runs on each tick and needs m_link, so the ticker may start only once that chip exists.
        // Repainting comes before the time check, so the tick that ends the slide still draws the
        // knob.
        m_link->layout()->itemAt(0)->widget()->update();
        return m_knob && m_knobTicker.clock().now() - m_knob->start < knobDuration;
    })
{
    auto *bar = new QHBoxLayout(this);
    bar->setContentsMargins(24, 0, 24, 24);
    bar->setSpacing(24);

    m_chips = new QWidget(this);
    auto *chips = new QHBoxLayout(m_chips);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(10);

    // "New Desktop": a small dashed tile with a plus, the label and its shortcut.
    auto *addContent = new Drawing(QSize(64 + 12 + 160, 44), [this](QPainter &painter, QSize area) {
        const double nameSize = m_model.appearance().nameSize;
        QPen dash(barAlpha(barPrimary, 0.35), 1.5);
        // Dash lengths count in pen widths, so dividing by 1.5 gives dashes of 6 pixels and gaps
        // of 5.
        dash.setDashPattern({6 / 1.5, 5 / 1.5});
        painter.setPen(dash);
        painter.setBrush(Qt::NoBrush);
        // Inset by half the pen's width, so the outline fills 64 by 44 pixels without being cut
        // off at the edge.
        painter.drawRoundedRect(QRectF(0.75, 0.75, 62.5, 42.5), Theme::plateRadius, Theme::plateRadius);
        painter.setPen(QPen(secondary(), 1.5, Qt::SolidLine, Qt::RoundCap));
        // The plus has arms of 8 pixels around (32, 22), the middle of the tile.
        painter.drawLine(QPointF(32, 14), QPointF(32, 30));
        painter.drawLine(QPointF(24, 22), QPointF(40, 22));
        // The label's room grows with the name size (see refresh()).
        const double room = area.width() - 76;
        // Text starts at 76, after the 64 pixel tile and a gap of 12. The two lines share the
        // height of 44 as 26 and 18.
        drawText(painter, QRectF(76, 0, room, 26), QStringLiteral("New Desktop"),
                 sized(font(), nameSize, QFont::DemiBold), barPrimary, Qt::AlignLeft | Qt::AlignBottom);
        drawText(painter, QRectF(76, 26, room, 18), QStringLiteral("Ctrl+N"), sized(font(), 0.72 * nameSize, QFont::Normal),
                 Theme::tertiaryText, Qt::AlignLeft | Qt::AlignTop);
    }, this);
    m_add = new Chip(addContent, [this] { emit newDesktopRequested(); }, m_chips);
    m_add->setToolTip(QStringLiteral("Add a desktop (Ctrl+N)"));
    m_add->setAccessibleName(QStringLiteral("New Desktop"));
    chips->addWidget(m_add);

    // Starts without text or drawing; refresh() fills it in the first time there is an empty
    // desktop to delete.
    auto *deleteContent = new Drawing(QSize(10, 24), [](QPainter &, QSize) {}, this);
    // The list is gathered at the click, not when the label was drawn, so it reflects the window
    // counts of that moment.
    m_delete = new Chip(deleteContent, [this] { emit deleteEmptyDesktopsRequested(emptyDesktops()); }, m_chips);
    m_delete->setToolTip(QStringLiteral("Delete every desktop that has no windows, after asking"));
    chips->addWidget(m_delete);

    auto *linkContent = new Drawing(QSize(10, 24), [](QPainter &, QSize) {}, this);
    // Flips the stored mode, not the knob's position, so a click during the slide turns it back.
    m_link = new Chip(linkContent, [this] {
        setLinked(m_settings.displayLinkMode() != DisplayLinkMode::linked);
    }, m_chips);
    m_link->setAccessibleName(QStringLiteral("Linked Displays"));
    m_link->setToolTip(QStringLiteral("Off keeps the links but lets each display switch on its own. On brings the same "
                                      "links back."));
    chips->addWidget(m_link);
    bar->addWidget(m_chips);
    bar->addStretch(1);

    m_tips = new QWidget(this);
    auto *tips = new QHBoxLayout(m_tips);
    tips->setContentsMargins(0, 0, 0, 0);
    tips->setSpacing(24);
    const QFont keyFont = KeyTip::keyFont();
    const QFont labelFont = KeyTip::labelFont(font());
    // Tips are measured once, here, and rounded up so the last letter is not clipped. Their fonts
    // do not follow the Board's name size. Each drawing captures its own copy of the tip, as the
    // list is gone after the loop.
    for (const KeyTip &tip : keyTips()) {
        const QSize size(int(std::ceil(tip.width(keyFont, labelFont))), 38);
        tips->addWidget(new Drawing(size, [tip, keyFont, labelFont](QPainter &painter, QSize area) {
            tip.paint(painter, QPointF(0, 0), area.height(), keyFont, labelFont);
        }, m_tips));
    }
    bar->addWidget(m_tips);
    // Balances the stretch before the tips, so they sit amid the room the chips leave. It is shown
    // and hidden together with them.
    m_tipsSpacer = new QWidget(this);
    m_tipsSpacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(m_tipsSpacer, 1);

    // One loop can connect these because the signals share one type; a signal with other
    // parameters needs a connect of its own.
    for (auto signal : {&BoardModel::dropModeChanged, &BoardModel::expandedKeyChanged,
                        &BoardModel::resultsChanged, &BoardModel::scopeChanged})
        connect(&m_model, signal, this, &BoardBottomBar::refresh);
    connect(&m_settings, &AppSettings::hideBoardTipsChanged, this, &BoardBottomBar::refresh);
    connect(&m_settings, &AppSettings::displayLinkModeChanged, this, &BoardBottomBar::refresh);
    connect(&m_settings, &AppSettings::boardNameSizeChanged, this, &BoardBottomBar::refresh);
    connect(&m_settings, &AppSettings::boardPerDisplayChanged, this, &BoardBottomBar::refresh);
    // Gives the chips their first sizes and visibility.
    refresh();
}

// Collects, display by display, the desktops that may be deleted, leaving each display at least
// one user desktop. Both the chip's label and its click use this list.
QList<Desktop> BoardBottomBar::emptyDesktops() const
{
    QList<Desktop> result;
    for (const DisplayDesktops &section : m_model.scopedDisplays()) {
        QList<Desktop> user;
        for (const Desktop &desktop : section.desktops) {
            // Other kinds are not offered, nor do they count as the desktop a display keeps.
            if (desktop.space.kind == SpaceKind::user)
                user.append(desktop);
        }
        QList<Desktop> empty;
        for (const Desktop &desktop : user) {
            // An unknown count is not zero: without a windowCount function, or when it gives no
            // number, the desktop is left out.
            const auto count = windowCount ? windowCount(desktop.spaceKey) : std::nullopt;
            if (count && *count == 0)
                empty.append(desktop);
        }
        // Puts the current desktop last, so it is the one spared when all are empty. With A
        // (current), B and C empty, the order becomes B, C, A; A is removed and B and C are
        // returned. If another user desktop has windows, all three are returned.
        std::stable_sort(empty.begin(), empty.end(),
                         [](const Desktop &a, const Desktop &b) { return !a.isCurrent && b.isCurrent; });
        // A display keeps one desktop.
        if (!empty.isEmpty() && empty.size() == user.size())
            empty.removeLast();
        result.append(empty);
    }
    return result;
}

QString BoardBottomBar::deleteChipText() const
{
    const qsizetype count = emptyDesktops().size();
    return count == 1 ? QStringLiteral("Delete 1 Empty Desktop")
                      : QStringLiteral("Delete ") + QString::number(count) + QStringLiteral(" Empty Desktops");
}

// Where the knob is, from 0 for off to 1 for on. When `from` equals `to` the elapsed time makes no
// difference, which is how refresh() places the knob without a slide.
double BoardBottomBar::knobPosition() const
{
    if (!m_knob)
        return 0;
    const double progress = (m_knobTicker.clock().now() - m_knob->start) / knobDuration;
    return m_knob->from + (m_knob->to - m_knob->from) * easeOut(progress);
}

// Stores the mode first, because refresh() takes the knob's target from the settings.
void BoardBottomBar::setLinked(bool on)
{
    SystemLog::write(QStringLiteral("Vorlune link: Board switch %1").arg(on ? QStringLiteral("on") : QStringLiteral("off")));
    m_settings.setDisplayLinkMode(on ? DisplayLinkMode::linked : DisplayLinkMode::independent);
    refresh();
}

void BoardBottomBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Whether the tips fit depends on the width.
    refresh();
}

// Brings the whole row in line with the model and the settings. It runs often, so the fields
// ending in DrawnFor and SizedFor remember what was last drawn or measured, and work is repeated
// only when that differs.
void BoardBottomBar::refresh()
{
    const bool drop = m_model.dropMode();
    const double nameSize = m_model.appearance().nameSize;
    const QFont chipFont = sized(font(), 0.9 * nameSize, QFont::Medium);
    // Hides the chips as a group during a drop; each chip's own visibility is still kept up to
    // date below.
    m_chips->setVisible(!drop);
    // At the cap there is no room for another desktop, so the chip goes away.
    m_add->setVisible(m_model.desktopCountOnBoardDisplay() < DesktopCreator::cap);
    // Measured again only when its font changes: each desktop switch comes here.
    if (const QFont labelFont = sized(font(), nameSize, QFont::DemiBold); m_addSizedFor != labelFont) {
        auto *content = static_cast<Drawing *>(m_add->layout()->itemAt(0)->widget());
        const double label = QFontMetricsF(labelFont).horizontalAdvance(QStringLiteral("New Desktop"));
        // Tile, gap, label and 4 pixels to spare: a label 100.3 wide makes 180.3, rounded up to
        // 181.
        content->setFixedSize(int(std::ceil(64 + 12 + label + 4)), 44);
        m_addSizedFor = labelFont;
    }
    if (m_addDrawnFor != nameSize)
        static_cast<Drawing *>(m_add->layout()->itemAt(0)->widget())->update();
    m_addDrawnFor = nameSize;

    const QList<Desktop> empties = emptyDesktops();
    m_delete->setVisible(!empties.isEmpty());
    // Both text and size matter, as either changes the width. With no empty desktops the
    // remembered pair stays, so the same count coming back needs no new drawing.
    if (const QString text = empties.isEmpty() ? QString() : deleteChipText();
        !empties.isEmpty() && m_deleteDrawnFor != std::pair(text, nameSize)) {
        m_deleteDrawnFor = std::pair(text, nameSize);
        m_delete->setAccessibleName(text);
        auto *content = static_cast<Drawing *>(m_delete->layout()->itemAt(0)->widget());
        // The 24 extra pixels are where the glyph goes; the text is drawn from x = 24.
        const double width = QFontMetricsF(chipFont).horizontalAdvance(text) + 8 + 16;
        content->setFixedSize(int(std::ceil(width)), int(std::ceil(nameSize * 1.4)));
        content->setPaint([text, chipFont](QPainter &painter, QSize area) {
            // Centre of the glyph, whose top line runs from x = 2 to 14.
            const QPointF c(8, area.height() / 2.0);
            painter.setPen(QPen(secondary(), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.drawLine(c + QPointF(-6, -4), c + QPointF(6, -4));
            painter.drawRoundedRect(QRectF(c + QPointF(-4.5, -2), QSizeF(9, 9)), 1.5, 1.5);
            drawText(painter, QRectF(24, 0, area.width() - 24, area.height()), text, chipFont, secondary());
        });
    }

    const bool showsLink = m_model.showsLinkModeToggle();
    m_link->setVisible(showsLink);
    if (showsLink) {
        const double on = m_settings.displayLinkMode() == DisplayLinkMode::linked ? 1 : 0;
        const double now = m_knobTicker.clock().now();
        // On first use, or while the bar is not visible, the knob goes straight to its end, as
        // nobody would see it slide.
        if (!m_knob || !isVisible()) {
            const bool moved = !m_knob || m_knob->to != on;
            m_knob = Knob{on, on, now};
            if (moved)
                m_link->layout()->itemAt(0)->widget()->update();
        } else if (m_knob->to != on) {
            // Starts from where the knob is now, so switching back at 0.6 slides from 0.6 instead
            // of jumping to an end. knobPosition() still reads the old knob here, since the new
            // one is assigned afterwards.
            m_knob = Knob{knobPosition(), on, now};
            m_knobTicker.start();
        }
    }
    if (showsLink && m_linkDrawnFor != nameSize) {
        m_linkDrawnFor = nameSize;
        const QString text = QStringLiteral("Linked Displays");
        auto *content = static_cast<Drawing *>(m_link->layout()->itemAt(0)->widget());
        // Track of 30, gap of 8, the text and 2 to spare; the text is therefore drawn from x = 38.
        // The height below never falls under the track's 18.
        const double width = 30 + 8 + QFontMetricsF(chipFont).horizontalAdvance(text) + 2;
        content->setFixedSize(int(std::ceil(width)), std::max(18, int(std::ceil(nameSize * 1.4))));
        // The knob's position is read at each paint, not captured, so the ticker has only to ask
        // for repaints.
        content->setPaint([this, text, chipFont](QPainter &painter, QSize area) {
            const double at = knobPosition();
            const QRectF track(0, (area.height() - 18) / 2.0, 30, 18);
            painter.setPen(Qt::NoPen);
            // The track's colour changes with the knob's way across.
            const QColor off = barAlpha(barPrimary, 0.25);
            const QColor on = Theme::success;
            // Each channel, opacity included, moves in step with the knob: 0 gives the off colour,
            // 1 the on colour.
            painter.setBrush(QColor::fromRgbF(off.redF() + (on.redF() - off.redF()) * at,
                                              off.greenF() + (on.greenF() - off.greenF()) * at,
                                              off.blueF() + (on.blueF() - off.blueF()) * at,
                                              off.alphaF() + (on.alphaF() - off.alphaF()) * at));
            painter.drawRoundedRect(track, 9, 9);
            const double knob = 14;
            const double left = track.left() + 2;
            // The knob keeps 2 pixels from the track's ends, so its left edge runs from 2 to 14
            // and is at 8 halfway.
            const QRectF circle(left + (track.right() - 2 - knob - left) * at, track.top() + 2, knob, knob);
            painter.setBrush(barAlpha(Theme::shadow, 0.33));
            // Half a pixel larger all round and drawn first, so it shows as a thin rim around the
            // knob.
            painter.drawEllipse(circle.adjusted(-0.5, -0.5, 0.5, 0.5));
            painter.setBrush(Theme::inkOnColor);
            painter.drawEllipse(circle);
            drawText(painter, QRectF(38, 0, area.width() - 38, area.height()), text, chipFont, secondary());
        });
    }

    // A screen too narrow for the whole row shows no tips rather than tips over one another.
    m_chips->adjustSize();
    // Adds the bar's side margins, the chips with the spacing after them, and the tips. Chips of
    // 400 and tips of 600 need 24 + 424 + 600 + 24 = 1072 pixels. During a drop the hidden chips
    // take no room.
    const int needed = 24 + (drop ? 0 : m_chips->sizeHint().width() + 24) + m_tips->sizeHint().width() + 24;
    // A width of zero means the bar has no size yet, so the tips are not ruled out.
    const bool fits = width() == 0 || needed <= width();
    const bool tips = !m_settings.hideBoardTips() && !m_model.expandedKey() && !drop && fits;
    // isHidden() tells what was set on the tips themselves, whereas isVisible() would also be
    // false while the Board is not shown. Acting only on a difference spares a new layout on each
    // refresh.
    if (m_tips->isHidden() == tips) {
        m_tips->setVisible(tips);
        m_tipsSpacer->setVisible(tips);
        // Applies the new arrangement at once instead of waiting for the event loop.
        layout()->activate();
    }
}

} // namespace vorlune::app

#include "moc_BoardBottomBar.cpp"
