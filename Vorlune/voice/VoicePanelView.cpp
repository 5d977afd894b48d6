/*
 * Paints the voice panel from a model it does not own: each changed() signal renews the accessible
 * name and schedules a repaint. Painting runs from top to bottom with a running y, first the icon
 * and wrapped title, then one of three bodies: the offered desktops, a failure's advice, or level
 * bars with a line of text. Title and line are derived from the status and transcript at each
 * call, so the view keeps no copy that could go stale. The window's rounded outline is fitted
 * separately, on resize and on show.
 */
#include "Vorlune/voice/VoicePanelView.h"

#include "Vorlune/widgets/DesktopIcon.h"

#include "Vorlune/widgets/Palette.h"
#include "Vorlune/voice/VoicePanelController.h"
#include "Vorlune/widgets/RoundedWindow.h"
#include "Vorlune/widgets/Theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace vorlune::app {

namespace {

using Kind = VoiceStatus::Kind;

constexpr int padding = 16;
constexpr int spacing = 10;
constexpr int headerHeight = 24;
constexpr double barsHeight = 28;
constexpr int barWidth = 6;
constexpr int barGap = 3;

struct Icon {
    // Points at a string literal, so it needs no owner and stays valid.
    const char16_t *symbol;
    // Drawn on a coloured disc where the symbol font is missing.
    QChar glyph;
    QColor colour;
};

Icon iconFor(Kind kind, const QColor &secondary, const QColor &text)
{
    switch (kind) {
    case Kind::matched:
    case Kind::switching:
    case Kind::done:
        return {u"checkmark.circle.fill", QChar(0x2713), Palette::teal()};
    case Kind::alreadyThere:
        return {u"smallcircle.filled.circle", QChar(0x25C9), Palette::teal()};
    case Kind::ambiguous:
        return {u"questionmark.circle.fill", QLatin1Char('?'), Theme::warning};
    case Kind::failed:
    case Kind::noMatch:
    case Kind::cancelled:
        return {u"xmark.circle.fill", QChar(0x2715), secondary};
    case Kind::requestingPermissions:
    case Kind::listening:
        return {u"waveform.circle.fill", QChar(0x223F), Palette::amber()};
    case Kind::idle:
        break;
    }
    return {u"mic", QChar(0x2022), text};
}

QString hintFor(Kind kind)
{
    switch (kind) {
    case Kind::listening:
        return QStringLiteral("Say a desktop name, or \u201Cback\u201D, \u201Cnext\u201D, \u201Cprevious\u201D. Esc to cancel.");
    case Kind::noMatch:
        return QStringLiteral("Try again, or say \u201Cdesktop 3\u201D.");
    case Kind::failed:
        return {};
    default:
        return QStringLiteral(" ");
    }
}

// A failure's first sentence heads the panel; the advice after it goes under.
std::pair<QString, QString> splitFailure(const QString &message)
{
    // "No microphone. Plug one in." splits at index 13 into "No microphone." and "Plug one in.";
    // the space between is dropped. A message without such a break is all title, with no advice.
    const qsizetype end = message.indexOf(QStringLiteral(". "));
    if (end < 0)
        return {message, {}};
    return {message.left(end + 1), message.mid(end + 2)};
}

// The width left beside the icon: two paddings, the icon and the gap take 16 + 16 + 24 + 10 = 66
// from the panel.
constexpr int titleWidth = VoicePanelView::panelWidth - 2 * padding - headerHeight - spacing;

// Shared by titleLines() and paintEvent(). Measuring in one font and painting in another would put
// the breaks in the wrong places.
QFont titleFontOf(const QWidget &view)
{
    QFont font = view.font();
    font.setPixelSize(Theme::titlePixelSize);
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

// Keeps a reference to the model, so the model must outlive the view; VoicePanelController deletes
// the panel in its destructor, before its own model goes.
VoicePanelView::VoicePanelView(VoicePanelModel &model, CompositorCheck compositor, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_compositor(std::move(compositor))
{
    setFixedSize(panelWidth, panelHeight);
    setAttribute(Qt::WA_TranslucentBackground);
    // A screen reader reads the title the panel paints.
    connect(&m_model, &VoicePanelModel::changed, this, [this] {
        setAccessibleName(title());
        update();
    });
    // Needed once here, since changed() may not come before the panel is first read.
    setAccessibleName(title());
}

QString VoicePanelView::title() const
{
    // status.text has two roles: for a match or switch it is the name to show, for a failure the
    // whole message.
    const VoiceStatus &status = m_model.status;
    switch (status.kind) {
    case Kind::matched:
    case Kind::switching:
    case Kind::done:
        return status.text;
    case Kind::failed:
        return splitFailure(status.text).first;
    case Kind::alreadyThere:
        return QStringLiteral("Already on ") + status.text;
    case Kind::ambiguous:
        return QStringLiteral("Which one?");
    case Kind::idle:
        return QStringLiteral("Vorlune");
    case Kind::requestingPermissions:
        return QStringLiteral("Checking permissions\u2026");
    case Kind::listening:
        return QStringLiteral("Listening\u2026");
    case Kind::noMatch:
        return QStringLiteral("Didn't catch that");
    case Kind::cancelled:
        return QStringLiteral("Cancelled");
    }
    return {};
}

bool VoicePanelView::lineIsTranscript() const { return !m_model.transcript.isEmpty(); }

QString VoicePanelView::line() const
{
    // What was heard takes precedence over both advice and hint, and is shown in quotation marks.
    if (lineIsTranscript())
        return QStringLiteral("\u201C") + m_model.transcript + QStringLiteral("\u201D");
    if (m_model.status.kind == Kind::failed)
        return splitFailure(m_model.status.text).second;
    return hintFor(m_model.status.kind);
}

QStringList VoicePanelView::titleLines() const
{
    const QFontMetrics metrics(titleFontOf(*this));
    QStringList lines;
    QString rest = title();
    while (!rest.isEmpty()) {
        // The last permitted line takes all that remains and is elided if too long, so the title
        // never exceeds maxTitleLines.
        if (lines.size() == maxTitleLines - 1 || metrics.horizontalAdvance(rest) <= titleWidth) {
            lines << metrics.elidedText(rest, Qt::ElideRight, titleWidth);
            break;
        }
        // Break after the last word that fits.
        qsizetype cut = -1;
        // Tries each space in turn until the text before it is too wide. For "Work and mail" with
        // room for "Work and", cut goes to 4, then 8, leaving "mail" for the next line.
        for (qsizetype i = rest.indexOf(QLatin1Char(' ')); i >= 0 && metrics.horizontalAdvance(rest.left(i)) <= titleWidth;
             i = rest.indexOf(QLatin1Char(' '), i + 1))
            cut = i;
        // The first word alone is too wide, so there is no place to break; the rest is elided and
        // the loop ends.
        if (cut < 0) {
            lines << metrics.elidedText(rest, Qt::ElideRight, titleWidth);
            break;
        }
        lines << rest.left(cut);
        rest = rest.mid(cut + 1);
    }
    return lines;
}

// Silence still shows a bar 3 high. A level of 0.5 gives 14; 0.05 would give 1.4 and is raised to
// 3. Levels up to 1 stay within the row.
double VoicePanelView::barHeight(float level) { return std::max(static_cast<double>(level) * barsHeight, 3.0); }

void VoicePanelView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitToRoundedOutline(*this, rect(), Theme::panelRadius, m_compositor);
}

// Fitted again at each showing, because the answer of the compositor check can differ from the
// last time while the size stays the same.
void VoicePanelView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    fitToRoundedOutline(*this, rect(), Theme::panelRadius, m_compositor);
}

void VoicePanelView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor text = Theme::voicePanelText;
    QColor secondary = text;
    secondary.setAlphaF(0.6F);

    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), Theme::panelRadius, Theme::panelRadius);
    painter.fillPath(shape, cardFill(Theme::voicePanelBackground, m_compositor));
    // Set after the background is filled, so that everything painted from here on stays inside the
    // rounded corners.
    painter.setClipPath(shape);

    const int contentWidth = width() - 2 * padding;
    int y = padding;

    // Header: icon and one-line title at the left.
    const Icon icon = iconFor(m_model.status.kind, secondary, text);
    const QRectF iconRect(padding, y, headerHeight, headerHeight);
    // paintSymbol() reports whether it drew the symbol; if not, a filled disc with a plain
    // character takes its place.
    if (!DesktopIcon::paintSymbol(painter, iconRect, icon.symbol, icon.colour)) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(icon.colour);
        painter.drawEllipse(iconRect);
        QFont glyphFont = font();
        glyphFont.setPixelSize(Theme::titlePixelSize);
        glyphFont.setBold(true);
        painter.setFont(glyphFont);
        painter.setPen(Theme::inkOnVoiceIcon);
        painter.drawText(iconRect, Qt::AlignCenter, QString(icon.glyph));
    }

    const QFont titleFont = titleFontOf(*this);
    painter.setFont(titleFont);
    painter.setPen(text);
    const QStringList lines = titleLines();
    const int lineHeight = QFontMetrics(titleFont).lineSpacing();
    // The header grows with the title but is never lower than the icon. With a line height of 18,
    // one line sits 3 below the top of a 24-high header, and two lines fill 36, moving the body
    // down by 12.
    const int titleHeight = std::max(headerHeight, int(lines.size()) * lineHeight);
    const int titleX = padding + headerHeight + spacing;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int top = y + (titleHeight - int(lines.size()) * lineHeight) / 2 + int(i) * lineHeight;
        painter.drawText(QRect(titleX, top, titleWidth, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, lines.at(i));
    }
    y += titleHeight + spacing;

    QFont bodyFont = font();
    bodyFont.setPixelSize(Theme::bodyPixelSize);
    painter.setFont(bodyFont);

    if (m_model.status.kind == Kind::ambiguous && !m_model.status.names.isEmpty()) {
        // Three rows at most, matching the keys 1 to 3 that the controller's event filter accepts.
        // The badge shows i + 1, the same number that is passed to onPick.
        const int rows = std::min<int>(3, static_cast<int>(m_model.status.names.size()));
        for (int i = 0; i < rows; ++i) {
            const QRectF badge(padding, y, 20, 20);
            QColor fill = secondary;
            // setAlphaF() replaces the 0.6 of secondary and does not multiply it, so the badge is
            // at 0.2.
            fill.setAlphaF(0.2F);
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            painter.drawEllipse(badge);
            painter.setPen(text);
            painter.drawText(badge, Qt::AlignCenter, QString::number(i + 1));
            painter.drawText(QRect(padding + 28, y, contentWidth - 28, 20), Qt::AlignLeft | Qt::AlignVCenter,
                m_model.status.names.at(i));
            y += 20 + 4;
        }
        // The offered names take the place of the bars and the text line. An ambiguous status
        // without names goes on to those instead.
        return;
    }

    if (m_model.status.kind == Kind::failed) {
        painter.setPen(secondary);
        // Wraps within whatever height the title has left, down to the panel's lower edge.
        painter.drawText(QRect(padding, y, contentWidth, height() - y), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
            line());
        return;
    }

    // Level bars, oldest at the left, centred in a 28-point row.
    const bool active = m_model.status.kind == Kind::listening;
    QColor idleBar = secondary;
    idleBar.setAlphaF(0.4F);
    painter.setPen(Qt::NoPen);
    painter.setBrush(active ? Palette::amber() : idleBar);
    // Each bar advances x by 6 + 3 = 9, so 24 bars starting at 16 end at 229. A bar 14 high starts
    // 7 below the top of the row, which keeps it centred.
    double x = padding;
    for (const float level : m_model.levels) {
        const double h = barHeight(level);
        painter.drawRoundedRect(QRectF(x, y + (barsHeight - h) / 2, barWidth, h), 2, 2);
        x += barWidth + barGap;
    }
    y += static_cast<int>(barsHeight) + spacing;

    // Heard words are painted at full strength, hints in the fainter colour.
    painter.setPen(lineIsTranscript() ? text : secondary);
    painter.drawText(QRect(padding, y, contentWidth, height() - y), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
        line());
}

} // namespace vorlune::app

#include "moc_VoicePanelView.cpp"
