/*
 * Measures and paints the name card. SwitchOverlayLayout::of turns a view and a panel size into
 * rectangles and elided texts, and SwitchOverlayHost keeps the result in m_layout, from which it
 * paints, repaints and fits its window. setView and resizeEvent renew m_layout before they fit the
 * window, so view, size and layout stay in step. Layouts, name texts and card backgrounds are
 * cached in the host, and a cache that reaches its limit is emptied whole before the next entry
 * goes in.
 */
#include "Vorlune/overlays/SwitchOverlayView.h"

#include "Vorlune/widgets/DesktopGlyph.h"
#include "Vorlune/widgets/RoundedWindow.h"
#include "Vorlune/widgets/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <algorithm>

namespace vorlune::app {

namespace {

const QColor landedColor = Theme::success;
// Colours the note as well as the dot of a display that did not land.
const QColor strayColor = Theme::failure;
const QColor cardColor = Theme::nameCardBackground;
const QColor primaryText = Theme::overlayText;

// Up to `limit` lines of `text` wrapped at `width`; the last one ends in an
// ellipsis when text is left over.
QStringList wrapped(const QString &text, const QFont &font, double width, int limit)
{
    QStringList lines;
    QTextLayout layout(text, font);
    QTextOption option;
    // A word longer than the line is broken inside instead of running past the edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width has to be set first: it decides how much text the line takes, which textLength
        // reports below.
        line.setLineWidth(width);
        if (lines.size() == limit - 1) {
            // On the last permitted line all the remaining text is taken, not just what wrapped
            // here, so the ellipsis appears exactly when something is left over. simplified turns
            // line breaks into spaces, keeping it to one line.
            const QString rest = text.mid(line.textStart()).simplified();
            lines << QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

} // namespace

// The layout measures with these fonts and paintEvent draws with them, so a change made here
// reaches both. A size set at just one of those places would make the text miss its rectangle.
QFont SwitchOverlayLayout::nameFont()
{
    QFont font;
    font.setPixelSize(34);
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont SwitchOverlayLayout::markFont()
{
    QFont font;
    font.setPixelSize(Theme::bodyPixelSize);
    font.setWeight(QFont::Medium);
    return font;
}

QFont SwitchOverlayLayout::noteFont()
{
    QFont font;
    font.setPixelSize(14);
    font.setWeight(QFont::DemiBold);
    return font;
}

// Works in three passes: the rows are measured, the card is sized to the widest row and centred in
// the panel, then the rows are placed from top to bottom. The rectangles are in the panel's
// coordinates.
SwitchOverlayLayout SwitchOverlayLayout::of(const SwitchOverlayView &view, QSizeF panel)
{
    SwitchOverlayLayout layout;
    // Room for the shadow and the padding is kept on both sides. A panel too narrow for them gives
    // 0, not a negative width.
    const double widest = std::max(0.0, panel.width() - 2 * shadowRadius - 2 * horizontalPadding);

    // Title row.
    const QFontMetricsF nameMetrics(nameFont());
    const double glyphRoom = glyphSize + glyphSpacing;
    layout.nameText = nameMetrics.elidedText(view.desktop.displayName(), Qt::ElideRight,
                                             std::max(0.0, widest - glyphRoom));
    // Measured after eliding, so the title is centred by the text that is really drawn.
    const double nameWidth = nameMetrics.horizontalAdvance(layout.nameText);
    const double titleWidth = glyphRoom + nameWidth;
    const double titleHeight = std::max(glyphSize, nameMetrics.height());

    // Marks row: labels share the width evenly when they do not all fit.
    const QFontMetricsF markMetrics(markFont());
    QList<QString> labels;
    double marksWidth = 0;
    if (!view.marks.isEmpty()) {
        const double count = double(view.marks.size());
        // What remains for one label once gaps, dots and dot spacings are paid for. If widest were
        // 640, with three marks, gaps of 20 and 15 for a dot and its spacing, it would be (640 -
        // 40) / 3 - 15 = 185.
        const double share = (widest - markSpacing * (count - 1)) / count - dotSize - dotSpacing;
        double natural = markSpacing * (count - 1);
        for (const DisplayMark &mark : view.marks)
            natural += dotSize + dotSpacing + markMetrics.horizontalAdvance(mark.name);
        for (const DisplayMark &mark : view.marks) {
            // Labels are cut only when the row as a whole is too wide; even then a label shorter
            // than its share stays complete, and the row may end up narrower than widest.
            labels << (natural <= widest ? mark.name
                                         : markMetrics.elidedText(mark.name, Qt::ElideRight, std::max(0.0, share)));
            marksWidth += dotSize + dotSpacing + markMetrics.horizontalAdvance(labels.last());
        }
        marksWidth += markSpacing * (count - 1);
    }
    // Zero stands for "no such row" in the tests below, which then leave out its spacing too.
    const double marksHeight = view.marks.isEmpty() ? 0 : std::max(dotSize, markMetrics.height());

    // Note.
    const QFontMetricsF noteMetrics(noteFont());
    double noteWidth = 0;
    if (view.note && !view.note->isEmpty()) {
        layout.noteLines = wrapped(*view.note, noteFont(), widest, noteLineLimit);
        for (const QString &line : layout.noteLines)
            noteWidth = std::max(noteWidth, noteMetrics.horizontalAdvance(line));
    }
    const double noteHeight = layout.noteLines.size() * noteMetrics.lineSpacing();

    const double contentWidth = std::max({titleWidth, marksWidth, noteWidth});
    double contentHeight = titleHeight;
    if (marksHeight > 0)
        contentHeight += rowSpacing + marksHeight;
    if (noteHeight > 0)
        contentHeight += rowSpacing + noteHeight;

    const QSizeF cardSize(contentWidth + 2 * horizontalPadding, contentHeight + 2 * verticalPadding);
    // In a 760x240 panel, a card of 300x100 gets its corner at 230, 70.
    layout.card = QRectF(QPointF((panel.width() - cardSize.width()) / 2, (panel.height() - cardSize.height()) / 2),
                         cardSize);
    const double centreX = layout.card.center().x();
    double y = layout.card.top() + verticalPadding;

    double x = centreX - titleWidth / 2;
    layout.glyph = QRectF(x, y + (titleHeight - glyphSize) / 2, glyphSize, glyphSize);
    x += glyphRoom;
    layout.name = QRectF(x, y + (titleHeight - nameMetrics.height()) / 2, nameWidth, nameMetrics.height());
    y += titleHeight;

    if (marksHeight > 0) {
        y += rowSpacing;
        x = centreX - marksWidth / 2;
        // labels holds one entry per mark in the same order, so one index serves both lists.
        for (qsizetype i = 0; i < view.marks.size(); ++i) {
            Mark mark;
            mark.text = labels[i];
            mark.landed = view.marks[i].landed;
            mark.dot = QRectF(x, y + (marksHeight - dotSize) / 2, dotSize, dotSize);
            x += dotSize + dotSpacing;
            const double width = markMetrics.horizontalAdvance(mark.text);
            mark.label = QRectF(x, y + (marksHeight - markMetrics.height()) / 2, width, markMetrics.height());
            x += width + markSpacing;
            layout.marks << mark;
        }
        y += marksHeight;
    }

    if (noteHeight > 0) {
        y += rowSpacing;
        layout.note = QRectF(centreX - noteWidth / 2, y, noteWidth, noteHeight);
    }
    return layout;
}

// Members are initialised in the order of their declaration, and m_layout reads m_view here, so
// m_view must be declared before it.
SwitchOverlayHost::SwitchOverlayHost(QWidget *parent, CompositorCheck compositor)
    : QWidget(parent)
    , m_compositor(std::move(compositor))
    , m_layout(SwitchOverlayLayout::of(m_view, size()))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void SwitchOverlayHost::setView(SwitchOverlayView view)
{
    if (view == m_view)
        return;
    // Around the card the panel stays see-through: only the old and the new card are drawn again.
    const QRect before = paintedArea();
    // The old area had to be taken before this point, because paintedArea reads m_layout, which is
    // replaced next.
    m_view = std::move(view);
    m_layout = layoutFor(m_view);
    fitWindow(RoundedFit::lastCompositor);
    update(QRegion(before) | paintedArea());
}

// The size is part of the layout's key, so a resize gives a new layout even though the view is the
// same.
void SwitchOverlayHost::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_layout = layoutFor(m_view);
    fitWindow(RoundedFit::lastCompositor);
}

// Fits put off while the host was hidden are made up for here, with the compositor asked afresh.
void SwitchOverlayHost::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    fitWindow(RoundedFit::askCompositor);
}

// Adds the shadow's reach on all sides, its downward offset at the bottom and one more pixel for
// smoothed edges. setView repaints this area, cardBackground sizes its pixmap by it and paintEvent
// places the pixmap at its corner, so the three must go on sharing it.
QRect SwitchOverlayHost::paintedArea() const
{
    const double shadow = SwitchOverlayLayout::shadowRadius;
    return m_layout.card.adjusted(-shadow, -shadow, shadow, shadow + SwitchOverlayLayout::shadowOffsetY)
        .toAlignedRect()
        .adjusted(-1, -1, 1, 1);
}

void SwitchOverlayHost::fitWindow(RoundedFit fit)
{
    // The host fills its window from the top left corner.
    if (isWindow() || parentWidget() != window())
        return;
    // A card changed while shown keeps what the show found about the compositor.
    if (fit == RoundedFit::lastCompositor && !isVisible())
        return;
    // Cards of the same size in the same place (most names) keep the outline they have.
    if (fit == RoundedFit::lastCompositor && m_fittedCard == m_layout.card)
        return;
    // The card is recorded only after a real fit. A call that returned early leaves m_fittedCard
    // unchanged, so the next one still sees the difference.
    fitToRoundedOutline(*window(), m_layout.card, SwitchOverlayLayout::cornerRadius, m_compositor, fit);
    m_fittedCard = m_layout.card;
}

// The text is prepared for the name font, which paintEvent must also set on its painter, or it
// would be laid out again. The reference points into the cache and is good until the next call
// that adds an entry.
const QStaticText &SwitchOverlayHost::nameText(const QString &name)
{
    constexpr qsizetype kept = 64;
    if (const auto found = m_nameTexts.constFind(name); found != m_nameTexts.cend())
        return *found;
    if (m_nameTexts.size() >= kept)
        m_nameTexts.clear();
    QStaticText text(name);
    // A name holding something like "<b>" is drawn as written and not read as markup.
    text.setTextFormat(Qt::PlainText);
    text.prepare(QTransform(), SwitchOverlayLayout::nameFont());
    return *m_nameTexts.insert(name, text);
}

const SwitchOverlayLayout &SwitchOverlayHost::layoutFor(const SwitchOverlayView &view)
{
    // What the layout reads of the view, and the panel's size.
    QStringList parts{view.desktop.displayName(), view.note ? QStringLiteral("note:") + *view.note : QString(),
                      QStringLiteral("%1x%2").arg(width()).arg(height())};
    for (const DisplayMark &mark : view.marks)
        parts << mark.name << (mark.landed ? QStringLiteral("landed") : QString());
    // Each part led by its length: no two views share a key, whatever their names hold.
    QString key;
    // "Mail" without a note in a 760x240 panel gives "4:Mail0:7:760x240"; a landed mark "Left"
    // adds "4:Left6:landed". The "note:" prefix above keeps an empty note apart from none.
    for (const QString &part : std::as_const(parts))
        key += QString::number(part.size()) + QLatin1Char(':') + part;
    if (const auto found = m_layouts.constFind(key); found != m_layouts.cend())
        return *found;
    constexpr qsizetype kept = 64;
    if (m_layouts.size() >= kept)
        m_layouts.clear();
    return *m_layouts.insert(key, SwitchOverlayLayout::of(view, size()));
}

// Draws shadow, fill and border once and returns the cached pixmap afterwards. The key leaves out
// the card's position in the panel, so a card of equal size and equal offset within its area can
// reuse it elsewhere.
const QPixmap &SwitchOverlayHost::cardBackground()
{
    const QRectF card = m_layout.card;
    const QRect area = paintedArea();
    const QColor fill = cardFill(cardColor, m_compositor);
    const double ratio = devicePixelRatioF();
    // The card's place within its pixel decides how its edges are smoothed.
    const QPointF offset = card.topLeft() - QPointF(area.topLeft());
    const QString key = QStringLiteral("%1 %2 %3 %4 %5 %6")
                            .arg(card.width())
                            .arg(card.height())
                            .arg(offset.x())
                            .arg(offset.y())
                            .arg(fill.rgba())
                            .arg(ratio);
    if (const auto found = m_backgrounds.constFind(key); found != m_backgrounds.cend())
        return *found;
    // A few sizes: switching between desktops whose names differ in width draws each once.
    constexpr qsizetype kept = 8;
    if (m_backgrounds.size() >= kept)
        m_backgrounds.clear();
    // The pixmap is sized in device pixels: an area of 400x200 at ratio 1.5 takes 600x300. Setting
    // the ratio lets the painter go on in logical units.
    QPixmap &background = *m_backgrounds.insert(key, QPixmap((QSizeF(area.size()) * ratio).toSize()));
    background.setDevicePixelRatio(ratio);
    // A new pixmap has undefined content, so it is cleared before anything is blended onto it.
    background.fill(Qt::transparent);
    QPainter painter(&background);
    painter.setRenderHint(QPainter::Antialiasing);
    // Moves the area's corner to the pixmap's origin, so the drawing below can use the host's
    // coordinates.
    painter.translate(-QPointF(area.topLeft()));
    const double radius = SwitchOverlayLayout::cornerRadius;

    // A soft shadow from stacked, ever fainter outlines below the card.
    painter.setPen(Qt::NoPen);
    const QRectF shadowBase = card.translated(0, SwitchOverlayLayout::shadowOffsetY);
    constexpr int steps = 6;
    // All six outlines have the same alpha, 0.28 * 255 / 6 = 11.9 cut to 11; the shadow fades
    // outwards because fewer of them overlap there. The widest reaches half of shadowRadius past
    // the card, well inside the painted area.
    for (int i = steps; i >= 1; --i) {
        const double spread = SwitchOverlayLayout::shadowRadius * i / steps;
        painter.setBrush(Theme::withAlpha(Theme::shadow, int(0.28 * 255 / steps)));
        painter.drawRoundedRect(shadowBase.adjusted(-spread / 2, -spread / 2, spread / 2, spread / 2),
                                radius + spread / 2, radius + spread / 2);
    }

    painter.setBrush(fill);
    painter.drawRoundedRect(card, radius, radius);
    QColor border = primaryText;
    border.setAlphaF(0.08f);
    painter.setPen(QPen(border, 1));
    painter.setBrush(Qt::NoBrush);
    // A pen of width 1 is centred on its path, so the half-pixel inset keeps the border within the
    // card. The radius shrinks by the same half to follow the corner.
    painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    return background;
}

void SwitchOverlayHost::paintEvent(QPaintEvent *)
{
    const SwitchOverlayLayout &layout = m_layout;
    const QPixmap &background = cardBackground();
    QPainter painter(this);
    painter.drawPixmap(paintedArea().topLeft(), background);
    painter.setRenderHint(QPainter::Antialiasing);

    // The layout holds just the glyph's place; the desktop itself comes from m_view.
    DesktopGlyph::paint(painter, layout.glyph, m_view.desktop, SwitchOverlayLayout::glyphSize);

    painter.setFont(SwitchOverlayLayout::nameFont());
    painter.setPen(primaryText);
    // drawStaticText takes the top left corner, not the baseline, which is why the name's
    // rectangle can be used directly.
    painter.drawStaticText(layout.name.topLeft(), nameText(layout.nameText));

    QColor secondary = primaryText;
    secondary.setAlphaF(0.6f);
    painter.setFont(SwitchOverlayLayout::markFont());
    for (const SwitchOverlayLayout::Mark &mark : layout.marks) {
        // The previous round left the text pen set, which would outline the dot.
        painter.setPen(Qt::NoPen);
        painter.setBrush(mark.landed ? landedColor : strayColor);
        painter.drawEllipse(mark.dot);
        painter.setPen(secondary);
        painter.drawText(mark.label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, mark.text);
    }

    if (!layout.noteLines.isEmpty()) {
        painter.setFont(SwitchOverlayLayout::noteFont());
        painter.setPen(strayColor);
        const double lineHeight = QFontMetricsF(SwitchOverlayLayout::noteFont()).lineSpacing();
        // Each line gets the card's full width and is centred in it. The step is the same line
        // spacing from which the layout worked out the note's height.
        QRectF line(layout.card.left(), layout.note.top(), layout.card.width(), lineHeight);
        for (const QString &text : layout.noteLines) {
            painter.drawText(line, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, text);
            line.translate(0, lineHeight);
        }
    }
}

} // namespace vorlune::app

#include "moc_SwitchOverlayView.cpp"
