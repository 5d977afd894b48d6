/*
 * Builds the surface of one Board: a column of search or drop header, scope chips, scrolling
 * tiles, banner and foot text, with the bottom bar, gear, full-size tile and link marker laid over
 * it by hand. The model holds the state: its signals lead to refresh(), which sets texts and
 * visibility again from the model, so the order of the signals does not matter. What the user asks
 * of tiles and bottom bar is passed on as signals. Window previews start in refreshPreviews(),
 * which keeps its screen frame and scale so that a later icon or settings change can repeat it.
 */
#include "Vorlune/board/DesktopGridView.h"

#include "Vorlune/board/BoardBottomBar.h"
#include "Vorlune/state/ApplicationLookup.h"
#include "Vorlune/board/DesktopWindowsModel.h"
#include "Vorlune/board/WindowPictureBanner.h"
#include "Vorlune/state/AppSettings.h"
#include "core/spaces/ServerWindowSource.h"
#include "core/spaces/WindowPictureSource.h"
#include "Vorlune/board/BoardDropHeader.h"
#include "Vorlune/board/BoardScopeChips.h"
#include "Vorlune/board/BoardSearchField.h"
#include "Vorlune/board/BoardTileGrid.h"
#include "Vorlune/widgets/DesktopGlyph.h"
#include "Vorlune/board/FullSizeTile.h"
#include "Vorlune/board/BoardSettingsPopover.h"
#include "core/spaces/DisplayHelpers.h"
#include <QGuiApplication>
#include "Vorlune/widgets/Palette.h"
#include "Vorlune/board/BoardModel.h"
#include "Vorlune/widgets/Theme.h"
#include "core/catalog/DesktopCatalog.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>

namespace vorlune::app {

namespace {

// "No desktops match" under a large magnifying glass.
class EmptyResults : public QWidget {
public:
    explicit EmptyResults(QWidget *parent) : QWidget(parent) { setFixedSize(320, 96); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The glass fills a 34 px square: a lens of 34 * 0.62, about 21 px across, and a handle
        // running on the diagonal from about 18 px to about 32 px. The handle starts inside the
        // lens's bounding square, near where the diagonal meets the circle.
        const double lens = 34 * 0.62;
        const QPointF origin(width() / 2.0 - 17, 4);
        painter.setPen(QPen(Theme::tertiaryText, 3.4, Qt::SolidLine, Qt::RoundCap));
        painter.drawEllipse(QRectF(origin, QSizeF(lens, lens)));
        painter.drawLine(origin + QPointF(lens * 0.85, lens * 0.85), origin + QPointF(34 * 0.95, 34 * 0.95));
        QFont font = painter.font();
        font.setPixelSize(Theme::largePixelSize);
        painter.setFont(font);
        painter.setPen(Theme::secondaryText);
        // The text starts at y 50, below the glass that ends at about 38, and its 32 px end at 82,
        // inside the fixed height of 96.
        painter.drawText(QRectF(0, 34 + 8 + 8, width(), 32), Qt::AlignCenter, QStringLiteral("No desktops match"));
    }
};

// The card that follows the pointer over the Board of another screen while a tile
// of this one is dragged there: link with the tile under it, or a new desktop.
class IncomingLinkMarker : public QWidget {
public:
    IncomingLinkMarker(BoardModel &model, QWidget *parent) : QWidget(parent), m_model(model)
    {
        // The card lies partly under the pointer, so it must let mouse events through to what is
        // beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *shadow = new QGraphicsDropShadowEffect(this);
        shadow->setColor(Theme::withAlpha(Theme::shadow, int(std::lround(0.4 * 255))));
        shadow->setBlurRadius(18);
        shadow->setOffset(0, 10);
        setGraphicsEffect(shadow);
        hide();
    }

    QString caption() const
    {
        const auto &link = m_model.incomingLink();
        if (!link)
            return {};
        // A target key means the pointer is over a tile to link with; without one the drop makes a
        // new desktop named after the dragged one. sizeHint() measures this same text, so the
        // card's width follows the wording.
        return link->targetKey ? QStringLiteral("Release to link")
                               : QStringLiteral("Release for a new desktop called \"") + link->desktop.displayName()
                                     + QStringLiteral("\"");
    }

    QSize sizeHint() const override
    {
        const auto &link = m_model.incomingLink();
        if (!link)
            return {};
        QFont name = font();
        name.setPixelSize(Theme::headlinePixelSize);
        name.setWeight(QFont::DemiBold);
        QFont small = font();
        small.setPixelSize(Theme::smallPixelSize);
        const int text = std::max(QFontMetrics(name).horizontalAdvance(link->desktop.displayName()),
                                  QFontMetrics(small).horizontalAdvance(caption()));
        // 14 + 24 + 10 is the left edge of the text, 48, as used in paintEvent(). A text 120 px
        // wide gives a card of 190 x 60; paintEvent() then has 190 - 56 = 134 px for it, 14 more
        // than it needs. Change these numbers together with those in paintEvent(), or the names
        // get cut.
        return QSize(14 + 24 + 10 + text + 14 + 8, 10 + 40 + 10);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const auto &link = m_model.incomingLink();
        if (!link)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Inset by half the 1.5 px border, which is drawn centred on this edge and would otherwise
        // be clipped at the widget's sides.
        const QRectF card = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::linkCardBackground);
        painter.drawRoundedRect(card, Theme::popoverRadius, Theme::popoverRadius);
        QPen border(Palette::amber(), 1.5);
        // Dashed for a new desktop, solid for a link. Qt counts dash lengths in pen widths, so 6
        // and 5 px are divided by the pen's 1.5.
        if (!link->targetKey)
            border.setDashPattern({6 / 1.5, 5 / 1.5});
        painter.setPen(border);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(card, Theme::popoverRadius, Theme::popoverRadius);
        DesktopGlyph::paint(painter, QRectF(14, 0, 24, height()), link->desktop, 18);
        QFont name = font();
        name.setPixelSize(Theme::headlinePixelSize);
        name.setWeight(QFont::DemiBold);
        painter.setFont(name);
        painter.setPen(Theme::primaryText);
        painter.drawText(QRectF(48, 10, width() - 56, 20), Qt::AlignLeft | Qt::AlignVCenter, link->desktop.displayName());
        QFont small = font();
        small.setPixelSize(Theme::smallPixelSize);
        painter.setFont(small);
        painter.setPen(Theme::secondaryText);
        painter.drawText(QRectF(48, 32, width() - 56, 18), Qt::AlignLeft | Qt::AlignVCenter, caption());
    }

private:
    BoardModel &m_model;
};

// The round gear in the top-trailing corner that opens the Board's settings; a
// button to a screen reader too. The keyboard stays with the Board's search.
class GearButton : public QAbstractButton {
public:
    GearButton(std::function<void()> clicked, QWidget *parent) : QAbstractButton(parent)
    {
        setFixedSize(40, 40);
        setFocusPolicy(Qt::NoFocus);
        setToolTip(QStringLiteral("Board settings"));
        setAccessibleName(QStringLiteral("Board settings"));
        setCursor(Qt::PointingHandCursor);
        connect(this, &QAbstractButton::clicked, this, std::move(clicked));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::withAlpha(Theme::primaryText, 20));
        painter.drawEllipse(QRectF(rect()));
        const QPointF c = QRectF(rect()).center();
        QPen pen(Theme::secondaryText, 2.2, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(pen);
        // Eight teeth, 45 degrees apart, each a short line from 6.5 to 9 px from the centre, just
        // outside the ring of radius 5.5.
        for (int i = 0; i < 8; ++i) {
            const double angle = i * M_PI / 4;
            painter.drawLine(c + QPointF(std::cos(angle) * 6.5, std::sin(angle) * 6.5),
                             c + QPointF(std::cos(angle) * 9, std::sin(angle) * 9));
        }
        // Without this the two rings would be filled with the brush of the round background.
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(c, 5.5, 5.5);
        painter.drawEllipse(c, 2, 2);
    }
};

// The scroll view of the tiles. It keeps room for its vertical bar on both sides
// whether the bar shows or not, and shows the bar only while there is something to
// scroll: the tiles stay centred and never change width or move sideways when typing
// makes them need the bar or not.
class TileScroller : public QScrollArea {
public:
    explicit TileScroller(QWidget *parent) : QScrollArea(parent)
    {
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The policy is always on so that the scroll area sets the bar's room aside at all times;
        // with an as-needed policy the viewport would change width as the bar comes and goes. The
        // bar widget itself is hidden and shown by hand below.
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        QScrollBar *bar = verticalScrollBar();
        // A thin light thumb on no groove, as the dark Board draws its own marks.
        bar->setStyleSheet(QStringLiteral("QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }"
                                          "QScrollBar::handle:vertical { background: %1; border-radius: 3px;"
                                          " min-height: 32px; }"
                                          "QScrollBar::handle:vertical:hover { background: %2; }"
                                          "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
                                          "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }")
                               .arg(Theme::css(Theme::tertiaryText), Theme::css(Theme::secondaryText)));
        bar->hide();
        // Equal ends of the range mean that all tiles fit: 0 to 0 hides the bar, 0 to 300 shows
        // it.
        connect(bar, &QScrollBar::rangeChanged, bar,
                [bar](int minimum, int maximum) { bar->setVisible(maximum > minimum); });
        reserveBarRoom();
    }

protected:
    void changeEvent(QEvent *event) override
    {
        QScrollArea::changeEvent(event);
        // A new style can give the bar another width, and the left margin has to match it.
        if (event->type() == QEvent::StyleChange)
            reserveBarRoom();
    }

private:
    // The bar's own room is on the right; as much again on the left centres the tiles.
    void reserveBarRoom() { setViewportMargins(verticalScrollBar()->sizeHint().width(), 0, 0, 0); }
};

// Centres a child of limited width in the full row.
QWidget *centred(QWidget *child, int maxWidth, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    // With a limit the child's stretch of 100 against 1 and 1 lets it take nearly the whole row
    // until it reaches the limit: in a row of 1000 px a child limited to 560 leaves about 220 on
    // each side. A `maxWidth` of 0 means no limit is set, and the child is added without a stretch
    // of its own.
    if (maxWidth > 0) {
        child->setMaximumWidth(maxWidth);
        child->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        layout->addWidget(child, 100);
    } else {
        layout->addWidget(child);
    }
    layout->addStretch(1);
    return row;
}

} // namespace

// DesktopWindowsModel is given references to the window source and the application lookup, so both
// members must be declared before `m_windows`: members are initialised in the order of their
// declaration, not of this list. The grid is made without a parent because the scroll area takes
// it over in setWidget() below.
DesktopGridView::DesktopGridView(BoardServices services, BoardModel &model, QWidget *parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_model(model)
    , m_windowSource(std::make_unique<ServerWindowSource>(m_services.ewmh))
    , m_applications(std::make_unique<ApplicationLookup>())
    , m_windows(std::make_unique<DesktopWindowsModel>(*m_windowSource, m_services.windowPictures, *m_applications,
                                                      qint32(QCoreApplication::applicationPid())))
    , m_banner(new WindowPictureBanner(m_services.settings, m_services.windowPictures, this))
    , m_search(new BoardSearchField(model, this))
    , m_dropHeader(new BoardDropHeader(model, this))
    , m_chips(new BoardScopeChips(model, this))
    , m_grid(new BoardTileGrid(m_services.catalog, m_services.settings, model))
    , m_scroller(new TileScroller(this))
    , m_empty(new EmptyResults(this))
    , m_foot(new QLabel(this))
    , m_marker(new IncomingLinkMarker(model, this))
    , m_bottomBar(new BoardBottomBar(m_services.settings, model, this))
    , m_fullSize(new FullSizeTile(model, this))
    , m_gear(new GearButton([this] { m_model.setSettingsOpen(!m_model.settingsOpen()); }, this))
{
    connect(&m_model, &BoardModel::settingsOpenChanged, this, &DesktopGridView::followSettingsOpen);
    // The bottom bar and the grid do not know the windows model; they ask for counts and previews
    // through these functions whenever they need them, so they have to be set before the first
    // refresh() at the end of this constructor.
    m_bottomBar->windowCount = [this](const QString &spaceKey) { return m_windows->windowCount(spaceKey); };
    m_grid->preview = [this](const QString &spaceKey) { return m_windows->preview(spaceKey); };
    m_fullSize->setWindows(m_windows.get());
    // A tile shows an application's letter until its icon is read, then the icon.
    m_applications->onIconRead = [this] {
        // Many icons may be read in a row. The first queues one refresh for the next turn of the
        // event loop and the rest return here, so ten icons read in the same turn cost one
        // refresh.
        if (m_iconRefreshQueued)
            return;
        m_iconRefreshQueued = true;
        // Passing `this` as the context drops the call if the view is destroyed before the timer
        // fires.
        QTimer::singleShot(0, this, [this] {
            m_iconRefreshQueued = false;
            // Nothing is repeated before the first refreshPreviews(), as there is no frame or
            // scale to repeat it with, nor while the view is hidden.
            if (m_previewsMadeFor && isVisible())
                refreshPreviews(m_previewsMadeFor->first, m_previewsMadeFor->second);
        });
    };
    // New previews change both the tiles' looks and the bar's window counts. The bar is placed
    // again because its height comes from its size hint, which may differ after its refresh.
    connect(m_windows.get(), &DesktopWindowsModel::previewsChanged, this, [this] {
        m_grid->refreshLooks();
        m_bottomBar->refresh();
        placeBottomBar();
    });
    connect(&m_services.settings, &AppSettings::windowPreviewsChanged, this, &DesktopGridView::refresh);
    // Turned on: what is on screen now is pictured at once, once the picture
    // source (told by the same change) has begun to follow the windows.
    connect(&m_services.settings, &AppSettings::windowPreviewsChanged, this, [this](bool on) {
        // Only turning previews on needs this; the connection above already calls refresh() for
        // both directions. The delay of 0 lets the other receivers of the signal run first.
        if (on && m_previewsMadeFor)
            QTimer::singleShot(0, this, [this] {
                if (m_previewsMadeFor)
                    refreshPreviews(m_previewsMadeFor->first, m_previewsMadeFor->second);
            });
    });
    m_fullSize->onSwitch = [this](const Desktop &desktop) { emit switchRequested(desktop); };
    // The full-size tile's content starts 16 px below the search field. While a drop header
    // replaces the field, this gives 0.
    m_fullSize->contentTop = [this] {
        const QWidget *row = m_search->isVisible() ? m_search : nullptr;
        return row ? double(row->mapTo(this, QPoint(0, row->height())).y() + 16) : 0.0;
    };
    setAttribute(Qt::WA_TranslucentBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    column->addSpacing(64);
    // The search row and the drop row share one place in the column: refresh() shows one and hides
    // the other.
    QWidget *searchRow = centred(m_search, 560, this);
    column->addWidget(searchRow);
    QWidget *dropRow = centred(m_dropHeader, 0, this);
    column->addWidget(dropRow);
    column->addSpacing(36);
    m_chipsRow = new QWidget(this);
    auto *chipsColumn = new QVBoxLayout(m_chipsRow);
    // The gap of 22 px under the chips belongs to their row, so it disappears together with them
    // when the scope picker is hidden.
    chipsColumn->setContentsMargins(0, 0, 0, 22);
    auto *chipsLine = new QHBoxLayout;
    chipsLine->addStretch(1);
    m_chips->setMaximumWidth(560);
    chipsLine->addWidget(m_chips);
    chipsLine->addStretch(1);
    chipsColumn->addLayout(chipsLine);
    column->addWidget(m_chipsRow);

    // The scroll area now owns the grid. Being resizable, it gives the grid the viewport's width,
    // so the grid can lay out its columns for it.
    m_scroller->setWidget(m_grid);
    m_scroller->setWidgetResizable(true);
    m_scroller->setFrameShape(QFrame::NoFrame);
    m_scroller->setFocusPolicy(Qt::NoFocus);
    m_scroller->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    m_scroller->viewport()->setAutoFillBackground(false);
    m_grid->setAutoFillBackground(false);
    // The tiles and the box of the empty message both stretch with factor 1; since refresh() shows
    // only one of them, that one gets the free height.
    column->addWidget(m_scroller, 1);
    column->addWidget(centred(m_banner, 0, this));
    column->addStretch(0);

    auto *emptyBox = new QWidget(this);
    auto *emptyColumn = new QVBoxLayout(emptyBox);
    emptyColumn->setContentsMargins(0, 0, 0, 0);
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(m_empty, 0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);
    column->addWidget(emptyBox, 1);
    // The message is hidden by hiding its box, because a visible empty box would still take its
    // share of the height. The box is remembered as a property so that refresh() can find it; the
    // rows of the search field and the drop header are kept in the same way.
    m_empty->setProperty("box", QVariant::fromValue(static_cast<QObject *>(emptyBox)));

    m_foot->setAlignment(Qt::AlignCenter);
    m_foot->setTextFormat(Qt::PlainText);
    m_foot->setWordWrap(true);
    m_foot->setContentsMargins(24, 0, 24, 6);
    column->addWidget(m_foot);
    // The bottom bar is not part of this column but lies over the view's lower edge; this space
    // keeps the foot text clear of it.
    column->addSpacing(100);

    m_grid->setScroller(m_scroller);
    connect(m_grid, &BoardTileGrid::switchRequested, this, &DesktopGridView::switchRequested);
    connect(m_grid, &BoardTileGrid::tileHovered, this, &DesktopGridView::tileHovered);
    connect(m_grid, &BoardTileGrid::deleteRequested, this, &DesktopGridView::deleteRequested);
    connect(m_grid, &BoardTileGrid::linkRequested, this, &DesktopGridView::linkRequested);
    connect(m_grid, &BoardTileGrid::tileDragMoved, this, &DesktopGridView::tileDragMoved);
    connect(m_grid, &BoardTileGrid::tileDropped, this, &DesktopGridView::tileDropped);
    connect(m_grid, &BoardTileGrid::menuTracking, this, &DesktopGridView::menuTracking);
    connect(&m_model, &BoardModel::incomingLinkChanged, this, &DesktopGridView::placeMarker);
    connect(m_bottomBar, &BoardBottomBar::newDesktopRequested, this, &DesktopGridView::newDesktopRequested);
    connect(m_bottomBar, &BoardBottomBar::deleteEmptyDesktopsRequested, this,
            &DesktopGridView::deleteEmptyDesktopsRequested);
    // Scrolling moves the tiles in the window though not within the grid, so their frames in
    // window coordinates must be reported again.
    connect(m_scroller->verticalScrollBar(), &QScrollBar::valueChanged, m_grid, &BoardTileGrid::reportFrames);

    // The braced list compiles only if all its signals have the same type, so a signal with other
    // parameters needs a connect of its own.
    for (auto signal : {&BoardModel::resultsChanged, &BoardModel::dropModeChanged,
                        &BoardModel::errorTextChanged, &BoardModel::queryChanged,
                        &BoardModel::scopeChanged, &BoardModel::scopeFixedChanged,
                        &BoardModel::expandedKeyChanged, &BoardModel::boardDisplayChanged})
        connect(&m_model, signal, this, &DesktopGridView::refresh);
    connect(&m_services.catalog, &DesktopCatalog::refreshCountChanged, this, &DesktopGridView::refresh);
    searchRow->setProperty("isSearchRow", true);
    m_search->setProperty("row", QVariant::fromValue(static_cast<QObject *>(searchRow)));
    m_dropHeader->setProperty("row", QVariant::fromValue(static_cast<QObject *>(dropRow)));
    // Sets the first state; until now both rows and the empty message would be visible together.
    refresh();
}

void DesktopGridView::refresh()
{
    m_bottomBar->refresh();
    placeBottomBar();
    auto rowOf = [](QWidget *widget) { return qobject_cast<QWidget *>(widget->property("row").value<QObject *>()); };
    const bool drop = m_model.dropMode();
    rowOf(m_search)->setVisible(!drop);
    rowOf(m_dropHeader)->setVisible(drop);
    m_chipsRow->setVisible(m_model.showsScopePicker());
    const bool empty = m_model.results().isEmpty();
    m_scroller->setVisible(!empty);
    qobject_cast<QWidget *>(m_empty->property("box").value<QObject *>())->setVisible(empty);
    // The banner's refresh() tells whether it has something to show. It is not called while there
    // are no results, since the banner is hidden then anyway. The parent is the row made by
    // centred(), hidden whole.
    m_banner->parentWidget()->setVisible(!empty && m_banner->refresh());

    // An error takes precedence over the link hint. Both use the same label, so each branch sets
    // size and colour as well as text, or the look of the previous one would remain.
    if (const auto &error = m_model.errorText()) {
        m_foot->setText(*error);
        QFont font = m_foot->font();
        font.setPixelSize(Theme::bodyPixelSize);
        m_foot->setFont(font);
        m_foot->setStyleSheet(QStringLiteral("color: %1;").arg(Palette::coral().name()));
        m_foot->show();
    } else if (m_model.showsLinkHint()) {
        m_foot->setText(linkHint);
        QFont font = m_foot->font();
        font.setPixelSize(14);
        m_foot->setFont(font);
        m_foot->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::tertiaryText)));
        m_foot->show();
    } else {
        m_foot->clear();
        m_foot->hide();
    }
}

// Defined here because the owned objects' types must be complete where their unique pointers
// delete them.
DesktopGridView::~DesktopGridView() = default;

void DesktopGridView::refreshPreviews(const QRectF &screenFrame, double scale, bool shown)
{
    // Kept for the repeats started by a read icon or by turning window previews on.
    m_previewsMadeFor = std::pair(screenFrame, scale);
    m_windows->refresh(m_services.catalog.displays(), m_services.settings.windowPreviews(), scale, screenFrame, shown);
}

QString DesktopGridView::screenName() const
{
    const auto &uuid = m_model.boardScreenUuid();
    if (!uuid)
        return QStringLiteral("this display");
    // The same fallback serves a Board with no known screen and a screen whose name is not found.
    return m_services.displayHelpers.displayNameForUuid(*uuid).value_or(QStringLiteral("this display"));
}

void DesktopGridView::setShortcuts(GlobalShortcuts *shortcuts)
{
    m_shortcuts = shortcuts;
    m_grid->setShortcuts(shortcuts);
}

void DesktopGridView::followSettingsOpen()
{
    // The model decides whether the popover is open; this function makes the popover follow. The
    // gear only flips the model's flag.
    if (!m_model.settingsOpen()) {
        if (m_settingsPopover)
            m_settingsPopover->close();
        return;
    }
    // One popover at a time: a further signal while it is open changes nothing.
    if (m_settingsPopover)
        return;
    WindowPictureSource *pictures = m_services.windowPictures;
    auto *popover = new BoardSettingsPopover(
        m_services.settings, m_model.boardScreenUuid(), screenName(), int(QGuiApplication::screens().size()), window(),
        m_services.overviewKeyProblem ? m_services.overviewKeyProblem() : std::nullopt,
        pictures ? pictures->problem() : WindowPictureBanner::unavailableFallback, m_shortcuts);
    m_settingsPopover = popover;
    popover->onDismissed = [this] {
        // The flag may already be false when the dismissal comes from the close() above; the check
        // keeps it from being set a second time.
        if (m_model.settingsOpen())
            m_model.setSettingsOpen(false);
    };
    popover->onAllSettings = [this] {
        m_model.setSettingsOpen(false);
        emit allSettingsRequested();
    };
    // The popover's right edge lines up with the gear's, 6 px below it. With the gear's lower
    // right corner at (1896, 64) and a popover 320 px wide, it opens at (1576, 70).
    const QPoint below = m_gear->mapToGlobal(QPoint(m_gear->width(), m_gear->height()));
    popover->move(below.x() - popover->width(), below.y() + 6);
    popover->show();
}

void DesktopGridView::placeMarker()
{
    const auto &link = m_model.incomingLink();
    if (!link) {
        m_marker->hide();
        return;
    }
    const QSize size = m_marker->sizeHint();
    // The card's centre sits 24 px right of the pointer and 28 px below it. For a pointer at (500,
    // 300) and a card of 190 x 60 the centre is (524, 328) and the top left corner (429, 298).
    const QPointF centre = link->point + QPointF(24, 28);
    m_marker->setGeometry(QRect(QPoint(int(centre.x() - size.width() / 2.0), int(centre.y() - size.height() / 2.0)), size));
    m_marker->show();
    m_marker->raise();
    // The size can stay the same while the target changes, so the caption and border are repainted
    // explicitly.
    m_marker->update();
}

void DesktopGridView::placeBottomBar()
{
    // The overlays are in no layout, so their geometry is set here, on each refresh and resize.
    // The local `height` hides the widget's function of that name, hence `this->height()` below.
    const int height = m_bottomBar->sizeHint().height();
    m_bottomBar->setGeometry(0, this->height() - height, width(), height);
    m_gear->move(width() - 24 - m_gear->width(), 24);
    m_fullSize->setGeometry(rect());
    stackOverlays();
}

void DesktopGridView::stackOverlays()
{
    // Raising a shown widget repaints it even when it is already on top: every
    // keystroke would repaint the bottom bar, the gear and everything between them.
    const QList<QWidget *> overlays{m_bottomBar, m_gear, m_fullSize, m_marker};
    QList<QWidget *> top;
    const QObjectList &children = this->children();
    // Qt keeps child widgets in stacking order, the topmost last. Walking from the end and
    // prepending collects the top four in bottom-to-top order, the order of `overlays`; children
    // that are not widgets, such as the layout, are skipped.
    for (auto child = children.crbegin(); child != children.crend() && top.size() < overlays.size(); ++child) {
        if ((*child)->isWidgetType())
            top.prepend(static_cast<QWidget *>(*child));
    }
    if (top == overlays)
        return;
    // Each raise puts its widget above the one before, so the marker ends on top and the bottom
    // bar lowest of the four.
    for (QWidget *overlay : overlays)
        overlay->raise();
}

void DesktopGridView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeBottomBar();
    // The marker's position comes from the model's link, not from the size of the view; with no
    // link this just keeps it hidden.
    placeMarker();
}

void DesktopGridView::mousePressEvent(QMouseEvent *event)
{
    // Only clicks that no tile, button or chip took reach here: the backdrop.
    if (event->button() == Qt::LeftButton) {
        event->accept();
        emit closeRequested();
        return;
    }
    QWidget::mousePressEvent(event);
}

} // namespace vorlune::app

#include "moc_DesktopGridView.cpp"
