/*
 * Shows one expanded desktop large over the Board: a dimmed backdrop, a header row, the picture
 * and the key tips. Model signals lead to refresh(), which decides between coming and going, asks
 * the windows model for a full-size picture and places the caret. No rectangle is stored:
 * painting, clicks and tooltips derive theirs afresh from the same methods and the picture at
 * hand, so they agree on where things are. Input follows the desktop the model expands now, while
 * painting may follow the last one until the fade out ends.
 */
#include "Vorlune/board/FullSizeTile.h"

#include "Vorlune/widgets/Caret.h"
#include "Vorlune/widgets/DesktopGlyph.h"
#include "Vorlune/widgets/DesktopIcon.h"
#include "Vorlune/widgets/EditedLinePainter.h"
#include "Vorlune/widgets/KeyTip.h"
#include "Vorlune/widgets/LetterBadge.h"
#include "Vorlune/widgets/Palette.h"
#include "Vorlune/board/DesktopWindowsModel.h"
#include "Vorlune/board/BoardModel.h"
#include "Vorlune/widgets/EaseOut.h"
#include "Vorlune/widgets/Theme.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <cmath>

namespace vorlune::app {

namespace {

// With two gaps the header and tips take 36 + 14 + 14 + 38 = 102, which the 200 held back in
// pictureHeight() has to cover.
constexpr double headerHeight = 36;
constexpr double tipsHeight = 38;
constexpr double spacing = 14;

const QColor tilePrimary = Theme::primaryText;

// Replaces the alpha rather than multiplying it. The colour comes by value, so the caller's theme
// colour stays as it is.
QColor tileAlpha(QColor colour, double a)
{
    colour.setAlphaF(float(a));
    return colour;
}

} // namespace

FullSizeTile::FullSizeTile(BoardModel &model, QWidget *parent)
    : QWidget(parent), m_model(model), m_caret(new Caret(true, this)), m_ticker(Clock::system(), [this] { return frame(); })
{
    m_caret->hide();
    hide();
    // One loop serves these signals because they share one member-pointer type; a signal with
    // another signature needs its own connect. Rename text is among them because typing changes
    // the name field and moves the caret.
    for (auto signal : {&BoardModel::expandedKeyChanged, &BoardModel::resultsChanged,
                        &BoardModel::renamingKeyChanged, &BoardModel::renameTextChanged})
        connect(&m_model, signal, this, &FullSizeTile::refresh);
}

// Null leaves the tile without count, icons or pictures. No picture is asked for here: a desktop
// already expanded gets its request at the next refresh().
void FullSizeTile::setWindows(DesktopWindowsModel *windows)
{
    m_windows = windows;
    if (!windows)
        return;
    connect(windows, &DesktopWindowsModel::previewsChanged, this, [this] {
        // The windows were read again while a desktop shows full size: its
        // picture is made again from them.
        const auto shown = desktop();
        if (shown && m_askedFor == shown->key && !m_windows->fullPreviews().contains(shown->spaceKey)) {
            // Forgotten first, since askForFullPicture() returns early for a key it has already
            // asked for.
            m_askedFor.reset();
            askForFullPicture();
        }
        update();
    });
    connect(windows, &DesktopWindowsModel::fullPreviewsChanged, this, [this] { update(); });
}

QString FullSizeTile::windowCountText(int count)
{
    return QString::number(count) + QStringLiteral(" window") + (count == 1 ? QString() : QStringLiteral("s"));
}

QImage FullSizeTile::shownPicture() const
{
    const auto shown = shownDesktop();
    if (!shown || !m_windows)
        return {};
    const QImage full = m_windows->fullPreviews().value(shown->spaceKey);
    if (!full.isNull())
        return full;
    // Until the picture made for this view comes, the tile's own, drawn larger.
    const auto preview = m_windows->preview(shown->spaceKey);
    return preview ? preview->thumbnail : QImage();
}

QRectF FullSizeTile::shownPictureRect() const
{
    const QRectF area = pictureRect();
    const QImage picture = shownPicture();
    if (picture.isNull() || area.isEmpty())
        return area;
    // Only the aspect of the picture matters, so a small thumbnail fills the same space as a
    // full-size picture of its shape. A 1600 x 1000 picture in an area of 1000 x 600 becomes 960 x
    // 600, with 20 free on the left and right.
    const QSizeF size = picture.deviceIndependentSize().scaled(area.size(), Qt::KeepAspectRatio);
    return QRectF(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2, size.width(),
                  size.height());
}

// Asks once per expanded desktop: refresh() also runs for rename text, and m_askedFor keeps those
// runs from asking again. Without a windows model nothing is noted, so a later refresh can still
// ask.
void FullSizeTile::askForFullPicture()
{
    const auto shown = desktop();
    if (!shown) {
        m_askedFor.reset();
        return;
    }
    if (m_askedFor == shown->key || !m_windows)
        return;
    m_askedFor = shown->key;
    // The whole area is passed, not shownPictureRect(), which has the shape of whatever picture
    // stands in until the full one comes.
    m_windows->requestFullPreview(shown->spaceKey, pictureRect().size());
}

// Gives a copy of the expanded entry, or none when no key is set or the results do not hold it.
// The second case makes refresh() put the tile away when its desktop leaves the list.
std::optional<Desktop> FullSizeTile::desktop() const
{
    const auto &key = m_model.expandedKey();
    if (!key)
        return std::nullopt;
    for (const Desktop &result : m_model.results()) {
        if (result.key == *key)
            return result;
    }
    return std::nullopt;
}

double FullSizeTile::pictureHeight() const
{
    const double top = contentTop ? std::clamp(contentTop(), 0.0, double(height())) : 0.0;
    // The 200 covers the 102 of rows and gaps and leaves 98 as margin. At height 1000 with
    // contentTop at 100 the picture gets 700; with 200 or less below the top it gets none.
    return std::max(0.0, height() - top - 200.0);
}

QRectF FullSizeTile::columnRect() const
{
    const double top = contentTop ? std::clamp(contentTop(), 0.0, double(height())) : 0.0;
    const double width = std::max(0.0, this->width() - 160.0);
    const double total = headerHeight + spacing + pictureHeight() + spacing + tipsHeight;
    // At height 1000 with contentTop at 100 the column is 802 tall and starts at 100 + (900 - 802)
    // / 2 = 149. When the space is too short the offset stays 0, so the column runs off the bottom
    // rather than up under the Board's header.
    return QRectF((this->width() - width) / 2, top + std::max(0.0, (height() - top - total) / 2), width, total);
}

QRectF FullSizeTile::pictureRect() const
{
    const QRectF column = columnRect();
    return QRectF(column.left(), column.top() + headerHeight + spacing, column.width(), pictureHeight());
}

QRectF FullSizeTile::headerRect() const
{
    const QRectF column = columnRect();
    const QRectF picture = shownPictureRect();
    return QRectF(picture.left(), column.top(), picture.width(), headerHeight);
}

QFont FullSizeTile::nameFont() const
{
    QFont font = this->font();
    font.setPixelSize(24);
    font.setWeight(QFont::DemiBold);
    return font;
}

QRectF FullSizeTile::nameRect() const
{
    const auto shown = shownDesktop();
    const QRectF column = headerRect();
    const QFontMetricsF metrics(nameFont());
    const bool renaming = shown && m_model.renamingKey() == shown->key;
    const QString text = !shown ? QString()
                         : renaming ? (m_model.renameText().isEmpty() ? QStringLiteral(" ") : m_model.renameText())
                                    : shown->displayName();
    // In a rename, 20 is the 10 kept clear on each side of the edited line; otherwise 18 makes
    // room for the pencil. Text 100 wide gives 126 when shown, and 124 raised to 240 in a rename.
    double width = metrics.horizontalAdvance(text) + (renaming ? 20 + 4 : 8 + 18);
    if (renaming)
        width = std::max(width, 240.0);
    return QRectF(column.left() + 30, column.top(), std::min(width, column.width() - 30), headerHeight);
}

QFont FullSizeTile::countFont() const
{
    QFont font = this->font();
    font.setPixelSize(16);
    return font;
}

QRectF FullSizeTile::countRect() const
{
    const auto shown = shownDesktop();
    const auto preview = shown && m_windows ? m_windows->preview(shown->spaceKey) : std::nullopt;
    if (!preview)
        return {};
    const QRectF name = nameRect();
    return QRectF(name.right() + 10, name.top(),
                  QFontMetricsF(countFont()).horizontalAdvance(windowCountText(preview->windowCount)) + 2,
                  headerHeight);
}

QList<QRectF> FullSizeTile::appIconRects() const
{
    const auto shown = shownDesktop();
    const auto preview = shown && m_windows ? m_windows->preview(shown->spaceKey) : std::nullopt;
    if (!preview)
        return {};
    const QRectF header = headerRect();
    QList<QRectF> boxes;
    double x = countRect().right() + 12;
    for (qsizetype i = 0; i < std::min<qsizetype>(preview->apps.size(), 8); ++i) {
        // With the count ending at 300 and the header at 400, icons start at 312 and 346; a third
        // at 380 would end at 408 and is left out.
        if (x + 28 > header.right())
            break; // the block is no wider than the picture
        boxes.append(QRectF(x, header.top() + (headerHeight - 28) / 2, 28, 28));
        x += 28 + 6;
    }
    return boxes;
}

std::optional<Desktop> FullSizeTile::shownDesktop() const
{
    if (auto shown = desktop())
        return shown;
    // A target of 0 means the tile is going or gone, and only then may the last desktop stand in
    // for the expanded one.
    return m_fadeTo == 0 ? m_last : std::nullopt;
}

// Runs on each connected model change, so its steps must bear repeating: fadeTo() and
// askForFullPicture() return early when nothing new is wanted.
void FullSizeTile::refresh()
{
    const auto shown = desktop();
    if (!shown) {
        m_askedFor.reset();
        m_caret->hide();
        // Gone from under the pointer at once; seen a moment longer.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        fadeTo(0);
        return;
    }
    m_last = shown;
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    // A finished fade out has hidden the widget. Showing it before the fade starts makes no flash,
    // as paintEvent() draws nothing at a fade of 0.
    show();
    fadeTo(1);
    raise();
    askForFullPicture();
    if (m_model.renamingKey() == shown->key) {
        // The line, font and inset are those paintEvent() draws with, so the caret lands in the
        // drawn text. Change both places together.
        const QRectF field = nameRect();
        const double x = layOutEditedLine(m_model.renameLine(), QFontMetricsF(nameFont()), field.adjusted(10, 0, -10, 0),
                                          Qt::AlignLeft)
                             .cursorX;
        m_caret->move(int(x), int(field.center().y() - 11));
        m_caret->show();
    } else {
        m_caret->hide();
    }
    update();
}

void FullSizeTile::fadeTo(double to)
{
    // Without this, each letter typed in a rename would start the fade again from its beginning.
    if (to == m_fadeTo && (m_ticker.running() || m_fade == to))
        return;
    m_fadeTo = to;
    // Nothing is seen fading while the Board is away.
    if (!window()->isVisible()) {
        m_ticker.stop();
        m_fade = to;
        setVisible(to > 0);
        return;
    }
    // Starting from the opacity reached so far avoids a jump when the direction turns midway:
    // closing at 0.6 runs from 0.6 to 0, still over the whole fadeDuration.
    m_fadeFrom = m_fade;
    m_fadeStart = m_ticker.clock().now();
    m_ticker.start();
}

// One step of the fade; the result says whether another is wanted. The clamp keeps a late frame
// from overshooting, and m_last is dropped only at the end of a fade out because painting needs it
// until then.
bool FullSizeTile::frame()
{
    const double progress = std::clamp((m_ticker.clock().now() - m_fadeStart) / fadeDuration, 0.0, 1.0);
    m_fade = m_fadeFrom + (m_fadeTo - m_fadeFrom) * easeOut(progress);
    update();
    if (progress < 1)
        return true;
    if (m_fadeTo == 0) {
        hide();
        m_last.reset();
    }
    return false;
}

void FullSizeTile::paintEvent(QPaintEvent *)
{
    const auto shown = shownDesktop();
    if (!shown || m_fade <= 0)
        return;
    QPainter painter(this);
    // Applies to everything drawn below: at a fade of 0.5 the backdrop's 0.55 comes out as 0.275.
    painter.setOpacity(m_fade);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), tileAlpha(Theme::shadow, 0.55));

    // Header: the mark, the name or the rename field, then the count and the
    // applications, as one block over the picture and no wider than it.
    const QRectF column = headerRect();
    // On a plate of its own: the dimmed tiles behind would show through the text.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::fullSizePictureBackground);
    painter.drawRoundedRect(column.adjusted(-10, -6, 10, 6), Theme::plateRadius, Theme::plateRadius);
    DesktopGlyph::paint(painter, QRectF(column.left(), column.top(), 24, headerHeight), *shown, 22);
    const QRectF name = nameRect();
    painter.setFont(nameFont());
    if (m_model.renamingKey() == shown->key) {
        painter.setPen(QPen(Palette::accent(), 1.5));
        painter.setBrush(Theme::fullSizeNameBackground);
        painter.drawRoundedRect(name, 8, 8);
        paintEditedLine(painter, m_model.renameLine(), name.adjusted(10, 0, -10, 0), Qt::AlignLeft, tilePrimary,
                        Theme::withAlpha(Palette::accent(), 115));
    } else {
        painter.setPen(tilePrimary);
        painter.drawText(name, Qt::AlignLeft | Qt::AlignVCenter, shown->displayName());
        // The pencil that says the name can be changed.
        DesktopIcon::paintPencil(painter, QRectF(name.right() - 17, name.center().y() - 8, 16, 16),
                                 Theme::secondaryText);
    }

    // Count and applications, right of the name.
    const auto preview = m_windows ? m_windows->preview(shown->spaceKey) : std::nullopt;
    if (preview) {
        painter.setFont(countFont());
        painter.setPen(Theme::secondaryText);
        painter.drawText(countRect(), Qt::AlignLeft | Qt::AlignVCenter, windowCountText(preview->windowCount));
        const QList<QRectF> boxes = appIconRects();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        for (qsizetype i = 0; i < boxes.size(); ++i) {
            // In range, because appIconRects() gives at most one box for each entry of the same
            // preview's apps.
            const AppBadge &app = preview->apps.at(i);
            if (!app.icon.isNull()) {
                painter.drawImage(boxes[i], app.icon);
            } else {
                LetterBadge badge{tileAlpha(tilePrimary, 0.18), tilePrimary};
                badge.cornerRadius = 6.0 / 28;
                badge.letterSize = 0.58;
                badge.weight = QFont::Normal;
                badge.paint(painter, boxes[i], app.name.left(1).toUpper());
            }
        }
    }

    // Picture: the desktop's windows, else the placeholder with the desktop's mark.
    const QImage image = shownPicture();
    const QRectF picture = shownPictureRect();
    QPainterPath shape;
    shape.addRoundedRect(picture, 16, 16);
    painter.setPen(Qt::NoPen);
    // The picture hides the grid behind it.
    painter.setBrush(Theme::fullSizePictureBackground);
    painter.drawPath(shape);
    if (!image.isNull()) {
        // The clip rounds the picture's corners; restoring drops it again, or it would cut off the
        // tips below.
        painter.save();
        painter.setClipPath(shape);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(picture, image);
        painter.restore();
    } else {
        painter.setBrush(tileAlpha(tilePrimary, 0.08));
        painter.drawPath(shape);
        DesktopGlyph::paint(painter, picture.adjusted(0, -40, 0, -40), *shown, 96);
        QFont caption = font();
        caption.setPixelSize(16);
        painter.setFont(caption);
        painter.setPen(Theme::secondaryText);
        painter.drawText(picture.adjusted(0, 80, 0, 80), Qt::AlignCenter, placeholderText);
    }
    painter.setPen(QPen(Palette::accent(), 3));
    painter.setBrush(Qt::NoBrush);
    // A pen 3 wide reaches 1.5 to each side of its path, so the inset path puts the border's outer
    // edge on the picture's edge, with the radius reduced from 16 to 14.5 to match.
    painter.drawRoundedRect(picture.adjusted(1.5, 1.5, -1.5, -1.5), 14.5, 14.5);

    // Tips.
    const QList<KeyTip> tips{{QStringLiteral("↩"), QStringLiteral("switch")},
                             {QStringLiteral("← →"), QStringLiteral("next desktop")},
                             {QStringLiteral("esc"), QStringLiteral("back to grid")}};
    const QFont keyFont = KeyTip::keyFont();
    const QFont labelFont = KeyTip::labelFont(font());
    double total = 28 * (tips.size() - 1);
    for (const KeyTip &tip : tips)
        total += tip.width(keyFont, labelFont);
    double x = column.center().x() - total / 2;
    // Measured from the whole picture area, so the tips stay in place when a picture of another
    // shape arrives.
    const double y = pictureRect().bottom() + spacing;
    for (const KeyTip &tip : tips) {
        tip.paint(painter, QPointF(x, y), tipsHeight, keyFont, labelFont);
        x += tip.width(keyFont, labelFont) + 28;
    }
}

// Accepting the press keeps it from the widgets behind and brings the matching release here.
void FullSizeTile::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

// Acts on the desktop expanded now, never on one fading out. What is neither picture nor name
// closes the view, and that includes the count, the icons and the tips.
void FullSizeTile::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    const auto shown = desktop();
    if (!shown || event->button() != Qt::LeftButton)
        return;
    const QPointF at = event->position();
    if (shownPictureRect().contains(at)) {
        if (onSwitch)
            onSwitch(*shown);
    } else if (nameRect().contains(at)) {
        if (m_model.renamingKey() != shown->key)
            m_model.beginRename(shown->key);
    } else {
        // The column has no background of its own: around and between its rows is the backdrop.
        m_model.setExpandedKey(std::nullopt);
    }
}

bool FullSizeTile::event(QEvent *event)
{
    // Handled here in either case: outside the name, during a rename or with no expanded desktop,
    // a tip still showing is taken away.
    if (event->type() == QEvent::ToolTip) {
        const auto shown = desktop();
        auto *help = static_cast<QHelpEvent *>(event);
        if (shown && nameRect().contains(help->pos()) && m_model.renamingKey() != shown->key)
            QToolTip::showText(help->globalPos(),
                               shown->hasName() ? QStringLiteral("Rename") : QStringLiteral("Name this desktop"), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

} // namespace vorlune::app

#include "moc_FullSizeTile.cpp"
