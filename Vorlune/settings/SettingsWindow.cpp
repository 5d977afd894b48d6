/*
 * Shows the settings window: a sidebar of tabs beside a scrolled page that holds one pane at a
 * time. The router decides the tab. A click in the sidebar sets it there, and its tabChanged
 * signal selects the row and replaces the page, so changes made elsewhere take the same path.
 * Pages are built anew at each switch and kept as tall as their wrapped text needs. While the
 * window is shown it keeps the catalog refreshing and stores its frame as it moves or changes
 * size.
 */
#include "Vorlune/settings/SettingsWindow.h"

#include "Vorlune/widgets/ClearSquare.h"
#include "Vorlune/state/AppSettings.h"
#include "Vorlune/settings/DesktopsPane.h"
#include "Vorlune/settings/GeneralPane.h"
#include "Vorlune/widgets/Palette.h"
#include "Vorlune/widgets/SymbolMark.h"
#include "Vorlune/settings/SettingsRouter.h"
#include "Vorlune/settings/SwitchingPane.h"
#include "Vorlune/settings/VoicePane.h"
#include "Vorlune/state/SystemLog.h"
#include "Vorlune/widgets/Theme.h"
#include "Vorlune/widgets/WheelGuard.h"
#include "Vorlune/widgets/WindowActivation.h"
#include "core/catalog/DesktopCatalog.h"
#include "core/spaces/EwmhSupport.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>

namespace vorlune::app {

namespace {

// Holds the tab of a sidebar row as an int. Header rows have no such data and would read as 0, the
// value of the first tab, so readers must rule headers out first.
constexpr int tabRole = Qt::UserRole + 1;

struct SidebarEntry {
    QString section;
    SettingsTab tab;
    // The pane's mark in the icon font, chosen for what the pane is about.
    const char16_t *symbol;
};

// The order here is the order of the rows. Entries of one section must stand together, since
// buildSidebar() starts a new header whenever the section differs from the one before.
const QList<SidebarEntry> &sidebarEntries()
{
    static const QList<SidebarEntry> entries{
        {QStringLiteral("Using Vorlune"), SettingsTab::desktops, u"square.grid.2x2"},
        {QStringLiteral("Using Vorlune"), SettingsTab::switching, u"keyboard"},
        {QStringLiteral("Using Vorlune"), SettingsTab::voice, u"mic.fill"},
        {QStringLiteral("Using Vorlune"), SettingsTab::onScreen, u"display"},
        {QStringLiteral("Extras"), SettingsTab::automations, u"bolt.fill"},
        {QStringLiteral("Extras"), SettingsTab::tracking, u"stopwatch"},
        {QString(), SettingsTab::general, u"gearshape"},
    };
    return entries;
}

// The pane's symbol on the accent colour; its first letter where the icon font is missing.
QIcon paneIcon(const SidebarEntry &entry, qreal ratio)
{
    const QPixmap mark = symbolMark(entry.symbol, settingsTabTitle(entry.tab).left(1), Palette::accent(), 20, ratio);
    QIcon icon;
    // The mark keeps its colour on the highlighted row.
    icon.addPixmap(mark, QIcon::Normal);
    icon.addPixmap(mark, QIcon::Selected);
    return icon;
}

// Writes x, y, width and height with blanks between, such as "100 80 900 780", the form that
// rectFromText() reads.
QString rectText(const QRect &rect)
{
    return QStringLiteral("%1 %2 %3 %4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

// Accepts exactly four whole numbers with a positive width and height. "100 80 900" gives nothing,
// while a negative x or y is kept, as screens can lie left of or above the origin.
std::optional<QRect> rectFromText(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 4)
        return std::nullopt;
    int numbers[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        numbers[i] = parts[i].toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    if (numbers[2] <= 0 || numbers[3] <= 0)
        return std::nullopt;
    return QRect(numbers[0], numbers[1], numbers[2], numbers[3]);
}

} // namespace

QScreen *screenUnderPointer()
{
    if (QScreen *screen = QGuiApplication::screenAt(QCursor::pos()))
        return screen;
    if (QScreen *screen = QGuiApplication::primaryScreen())
        return screen;
    const auto screens = QGuiApplication::screens();
    // Null is possible when no screen is connected, so callers have to check.
    return screens.isEmpty() ? nullptr : screens.first();
}

QSize settingsContentSize(const std::optional<QRect> &visibleArea)
{
    const QSize area = visibleArea ? visibleArea->size() : QSize(1440, 900);
    // Leaves 120 free in each direction, within 720 to 900 wide and 560 to 940 high. An area of
    // 1440 by 900 gives 900 by 780. The lower bounds win on a small screen: 640 by 480 still gives
    // 720 by 560, larger than the area.
    return {std::min(900, std::max(720, area.width() - 120)), std::min(940, std::max(560, area.height() - 120))};
}

QRect fittedFrame(const QRect &frame, const QRect &visibleArea)
{
    // The size is cut first, so that the room left for the position below cannot be negative. In
    // an area 1440 wide starting at 0, a frame at x 1200 and 900 wide moves to 1440 - 900 = 540.
    const int width = std::min(frame.width(), visibleArea.width());
    const int height = std::min(frame.height(), visibleArea.height());
    const int x = std::min(std::max(frame.x(), visibleArea.x()), visibleArea.x() + visibleArea.width() - width);
    const int y = std::min(std::max(frame.y(), visibleArea.y()), visibleArea.y() + visibleArea.height() - height);
    return {x, y, width, height};
}

void fitWindowOnScreen(QWidget &window)
{
    // A visible window is fitted to its own screen. A hidden one goes by the centre of its frame,
    // and if that lies on no screen, by the pointer.
    QScreen *screen = window.isVisible() ? window.screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::screenAt(window.frameGeometry().center());
    if (!screen)
        screen = screenUnderPointer();
    if (!screen)
        return;
    const QRect frame = window.frameGeometry();
    const QRect fitted = fittedFrame(frame, screen->availableGeometry());
    if (fitted == frame)
        return;
    // The window manager's decoration stays around the content.
    const QRect content = window.geometry();
    // The decoration is the difference between the outer frame and the content on each side: a
    // title bar 30 high gives a top margin of 30. Without a decoration the margins are zero.
    const QMargins decoration(content.left() - frame.left(), content.top() - frame.top(),
                              frame.right() - content.right(), frame.bottom() - content.bottom());
    // setGeometry() places the content, so the decoration is taken off the fitted outer frame
    // first; otherwise the window would stick out by its title bar and borders.
    window.setGeometry(fitted.marginsRemoved(decoration));
}

SettingsWindow::SettingsWindow(AppSettings &settings, DesktopCatalog &catalog, SettingsServices &services,
                               SettingsRouter &router, QWidget *parent)
    : QWidget(parent, Qt::Window), m_settings(settings), m_catalog(&catalog), m_services(services), m_router(router)
{
    setWindowTitle(QStringLiteral("Vorlune Settings"));
    // Closing then hides the window and keeps the object, its sidebar and its page for the next
    // opening.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setMinimumSize(720, 420);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *split = new QSplitter(Qt::Horizontal, this);
    split->setChildrenCollapsible(false);
    layout->addWidget(split);

    m_sidebar = new QListWidget(split);
    m_sidebar->setAccessibleName(QStringLiteral("Settings"));
    m_sidebar->setMinimumWidth(216);
    m_sidebar->setMaximumWidth(300);
    m_sidebar->setFrameShape(QFrame::NoFrame);
    m_sidebar->setIconSize(QSize(20, 20));
    m_sidebar->setSelectionMode(QAbstractItemView::SingleSelection);
    m_sidebar->setStyleSheet(QStringLiteral("QListWidget { background: palette(window); padding: 8px 6px; outline: 0; }"
                                            "QListWidget::item { padding: 4px 6px; border-radius: 6px; }"
                                            "QListWidget::item:selected { background: palette(midlight);"
                                            " color: palette(text); }"));
    buildSidebar();

    m_detail = new QScrollArea(split);
    m_detail->setWidgetResizable(true);
    m_detail->setFrameShape(QFrame::NoFrame);
    guardWheel(*m_detail);
    // Lets eventFilter() hear when the area changes width, which changes how the help texts wrap.
    m_detail->viewport()->installEventFilter(this);
    // The order sets the splitter's indexes: the sidebar is 0 and the page 1, and the stretch
    // factor below gives extra width to the page.
    split->addWidget(m_sidebar);
    split->addWidget(m_detail);
    split->setStretchFactor(1, 1);
    split->setSizes({232, 600});

    // Both halves follow the router, whether the tab was set by a click or from outside the
    // window.
    connect(&m_router, &SettingsRouter::tabChanged, this, [this](SettingsTab tab) {
        selectInSidebar(tab);
        showPane(tab);
    });
    connect(m_sidebar, &QListWidget::itemSelectionChanged, this, [this] {
        const auto selected = m_sidebar->selectedItems();
        if (selected.isEmpty()) {
            // One pane is always selected.
            selectInSidebar(m_router.tab());
            return;
        }
        // Goes through the router and not straight to showPane(), so the choice outlives the
        // window. The tabChanged handler then does the showing.
        m_router.setTab(static_cast<SettingsTab>(selected.first()->data(tabRole).toInt()));
    });
    // The router's tab has not changed, so no signal comes for it and the first pane has to be
    // shown directly. showPane() does not stop early, because m_pane is still null.
    selectInSidebar(router.tab());
    showPane(router.tab());
}

SettingsWindow::~SettingsWindow() = default;

void SettingsWindow::buildSidebar()
{
    // A value that no entry uses as its section, so even the first entry gets a header.
    QString section = QStringLiteral("\n");
    for (const SidebarEntry &entry : sidebarEntries()) {
        if (entry.section != section) {
            section = entry.section;
            auto *header = new QListWidgetItem(section.isEmpty() ? QString() : section, m_sidebar);
            // Headers cannot be selected, and selectInSidebar() recognises them by these empty
            // flags.
            header->setFlags(Qt::NoItemFlags);
            QFont font = m_sidebar->font();
            font.setBold(true);
            font.setPointSizeF(font.pointSizeF() * 0.85);
            header->setFont(font);
            header->setForeground(m_sidebar->palette().color(QPalette::PlaceholderText));
            // The section without a name gets no text, just a gap 10 high above its rows.
            if (section.isEmpty())
                header->setSizeHint(QSize(0, 10));
        }
        const QString title = settingsTabTitle(entry.tab);
        auto *item = new QListWidgetItem(paneIcon(entry, devicePixelRatioF()), title, m_sidebar);
        item->setData(tabRole, static_cast<int>(entry.tab));
    }
}

// Makes the tab's row the one selected row without reporting it as a user's choice. Nothing
// happens when the row is already the sole selection.
void SettingsWindow::selectInSidebar(SettingsTab tab)
{
    for (int row = 0; row < m_sidebar->count(); ++row) {
        QListWidgetItem *item = m_sidebar->item(row);
        if (item->flags() != Qt::NoItemFlags && item->data(tabRole).toInt() == static_cast<int>(tab)) {
            if (!item->isSelected() || m_sidebar->selectedItems().size() != 1) {
                // Clearing the selection would otherwise call the selection handler with nothing
                // selected, and that handler calls this method again.
                const QSignalBlocker blocker(m_sidebar);
                m_sidebar->clearSelection();
                item->setSelected(true);
                m_sidebar->setCurrentItem(item);
                m_sidebar->viewport()->update();
            }
            return;
        }
    }
}

// Replaces the page with a title and a newly built pane. A tab for which makePane() returns null
// gets the title alone.
void SettingsWindow::showPane(SettingsTab tab)
{
    if (m_pane && m_shownTab == tab)
        return;
    // The pane shown waits for the answer to a question of its own: the question comes
    // back and the pane stays.
    if (QWidget *shown = m_detail->widget(); shown && bringBackQuestionWaitingIn(*shown)) {
        // Setting the router back sends tabChanged again from within the first change, which
        // returns the sidebar to the pane still shown.
        m_router.setTab(m_shownTab);
        return;
    }
    m_shownTab = tab;
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 16, 0, 0);
    layout->setSpacing(0);
    m_paneTitle = new QLabel(settingsTabTitle(tab), page);
    QFont font = m_paneTitle->font();
    font.setPointSizeF(font.pointSizeF() * 1.5);
    font.setBold(true);
    m_paneTitle->setFont(font);
    m_paneTitle->setContentsMargins(24, 0, 24, 0);
    layout->addWidget(m_paneTitle);
    // Built while the old page still exists; m_paneTitle and m_pane point to the new widgets
    // before the old ones are deleted below.
    m_pane = makePane(tab);
    if (m_pane)
        layout->addWidget(m_pane);
    layout->addStretch(1);
    // takeWidget() hands the old page to the caller, so it has to be deleted here; its title and
    // pane go with it as children.
    delete m_detail->takeWidget();
    m_detail->setWidget(page);
    // A layout request on the page means that its contents changed, for instance a row shown or
    // hidden, and its height has to be measured again.
    page->installEventFilter(this);
    fitPageHeight();
}

bool SettingsWindow::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_detail->viewport() && event->type() == QEvent::Resize) ||
        (watched == m_detail->widget() && event->type() == QEvent::LayoutRequest))
        fitPageHeight();
    // The events are watched and passed on, so the scroll area still handles them itself.
    return QWidget::eventFilter(watched, event);
}

void SettingsWindow::fitPageHeight()
{
    // A scroll area sizes its page by the page's hint, which knows nothing of
    // wrapped lines: at a narrow width the page would squeeze its help texts.
    QWidget *page = m_detail->widget();
    if (!page || !page->layout() || !page->layout()->hasHeightForWidth())
        return;
    // Measured as if the scroll bar showed: the bar that a taller page brings narrows it.
    const int bar = m_detail->verticalScrollBar()->isVisible()
        ? 0
        : m_detail->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_detail);
    const int height = page->layout()->totalHeightForWidth(m_detail->viewport()->width() - bar);
    // A new minimum height can cause another layout request, which comes back here through
    // eventFilter(); an unchanged height ends the round.
    if (page->minimumHeight() != height)
        page->setMinimumHeight(height);
}

// Builds the pane of a tab from the services as they are now; showPane() puts it into the page,
// which owns it. The alerts must be set before the Desktops pane is built and the notes before the
// On Screen pane, since both are dereferenced here.
QWidget *SettingsWindow::makePane(SettingsTab tab)
{
    SettingsServices &services = m_services;
    switch (tab) {
    case SettingsTab::general:
        return new GeneralPane(m_settings, services);
    case SettingsTab::desktops: {
        auto *pane = new DesktopsPane(*m_catalog, m_router, services.shortcuts, *services.alerts);
        pane->setLinking(&m_settings, services.linkWithNewDesktop);
        pane->onOrphanReattached = services.moveDesktopData;
        return pane;
    }
    case SettingsTab::switching:
        return new SwitchingPane(m_settings, services.overviewKeyProblem, services.shortcuts, services.permissions);
    case SettingsTab::onScreen:
        return new OnScreenPane(m_settings, *m_catalog, *services.notes, services, m_router, services.boardScreens);
    case SettingsTab::voice: {
        VoicePane::Services voice;
        voice.shortcuts = services.shortcuts;
        voice.permissions = services.permissions;
        voice.tryListening = services.tryListening;
        // Without a window manager interface this is false and nothing is called on the null
        // pointer.
        voice.windowManagerSupported = services.ewmh && services.ewmh->publishesDesktops();
        return new VoicePane(m_settings, std::move(voice));
    }
    default:
        break;
    }
    // An entry can exist with an empty function, and calling that would throw, so it is treated
    // like a missing one.
    if (const auto found = services.panes.find(tab); found != services.panes.end() && found->second)
        return found->second();
    return nullptr;
}

// Empty when no frame is stored or the stored text does not parse.
std::optional<QRect> SettingsWindow::storedFrame() const
{
    return rectFromText(m_settings.value(frameKey).toString());
}

void SettingsWindow::resyncPane()
{
    // The cast gives null when there is no pane or the pane is of another type, and then nothing
    // is asked of it.
    if (auto *pane = qobject_cast<SettingsPane *>(m_pane))
        pane->scheduleSync();
}

void SettingsWindow::saveFrame()
{
    // Moves and size changes before the window is shown are not the user's, so they do not replace
    // the stored frame.
    if (!m_catalog || !isVisible())
        return;
    // This is the content's rectangle without the window manager's decoration.
    const QString text = rectText(geometry());
    // Move and resize events can report the same geometry again; the settings are then left
    // untouched.
    if (m_settings.value(frameKey).toString() != text)
        m_settings.setValue(frameKey, text);
}

// Starts or stops the catalog's refresh every 2000 ms under this window's owner name. The catalog
// may already be gone, and then nothing is done.
void SettingsWindow::setPeriodicRefresh(bool on)
{
    if (m_catalog)
        m_catalog->startPeriodicRefresh(on, std::chrono::milliseconds(refreshIntervalMs), refreshOwner);
}

void SettingsWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Tied to showing and hiding, so the catalog is not polled on behalf of a hidden window.
    setPeriodicRefresh(true);
}

void SettingsWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    saveFrame();
    setPeriodicRefresh(false);
}

void SettingsWindow::closeEvent(QCloseEvent *event)
{
    // Saved first, while the window is still visible, because saveFrame() ignores a hidden one.
    saveFrame();
    if (m_catalog) {
        // Stopped before the count is read for the log. The hide event that follows an accepted
        // close stops it once more.
        setPeriodicRefresh(false);
        SystemLog::write(QStringLiteral("Vorlune: settings closed; periodic refresh stopped after %1 catalog refreshes")
                             .arg(m_catalog->refreshCount()));
    }
    event->accept();
}

void SettingsWindow::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    // Saving at each move, and not just on closing, keeps the latest position even when the
    // application ends with the window open.
    saveFrame();
}

void SettingsWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    saveFrame();
}

} // namespace vorlune::app

#include "moc_SettingsWindow.cpp"
