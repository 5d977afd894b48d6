/*
 * Keeps a system tray icon and its menu in step with the current desktop. install() must come
 * first: it wires the signals, and refresh() does nothing before it. After that, catalog and
 * settings signals lead to refresh(), which works out the title, tooltip and icon, while opening
 * the menu leads to rebuildMenu(), which reads the catalog anew and adds the sections in order.
 * Menu actions carry only a key or id and look up their subject when clicked. A few timed looks
 * find out whether a tray shows the icon at all.
 */
#include "Vorlune/tray/TrayController.h"

#include "Vorlune/state/AppSettings.h"
#include "Vorlune/widgets/DesktopBadge.h"
#include "Vorlune/widgets/DesktopIcon.h"
#include "Vorlune/widgets/Palette.h"
#include "Vorlune/widgets/Theme.h"
#include "Vorlune/input/GlobalShortcuts.h"
#include "Vorlune/tray/TrayPlacement.h"
#include "Vorlune/tray/RenameDialog.h"
#include "Vorlune/state/ShortcutNames.h"
#include "Vorlune/widgets/Toast.h"
#include "Vorlune/widgets/WindowActivation.h"
#include "Vorlune/state/UpdateController.h"
#include "core/automations/AutomationStore.h"
#include "core/catalog/DesktopCatalog.h"
#include "core/spaces/LiveSpaceProvider.h"
#include "core/spaces/EwmhSupport.h"
#include "core/switching/SpaceSwitcher.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QWidgetAction>
#include <utility>

namespace vorlune::app {

namespace {

constexpr double toastSeconds = 2.2;

// An item's symbol in the menu's text colour; a null icon for a symbol without artwork.
QIcon symbolImage(const QMenu &menu, QStringView symbol)
{
    return DesktopIcon::symbolIcon(symbol, menu.palette().color(QPalette::Text), 32);
}

} // namespace

// Draws the items of dimmed desktops in the disabled text colour, while their
// submenus still open. The current desktop's check mark is on its icon, so the
// style's sunken frame around a checked icon is left out.
class DimmedItemStyle : public QProxyStyle {
public:
    // Matched against the item's whole text, so addDesktopSections() must append the very string
    // it set as the submenu's title. rebuildMenu() empties the list before each build.
    QStringList dimmedTitles;

    // Only two kinds of menu item are altered: those listed as dimmed, and checked ones that have
    // an icon. Everything else goes to the base style with its option untouched.
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        const auto *item = element == CE_MenuItem ? qstyleoption_cast<const QStyleOptionMenuItem *>(option) : nullptr;
        if (!item || (!dimmedTitles.contains(item->text) && (item->icon.isNull() || !item->checked))) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        // The option is const and belongs to the caller, so the changes go into a copy.
        QStyleOptionMenuItem shown(*item);
        // An item without an icon keeps its check, since there it is the only sign of the checked
        // state.
        if (!shown.icon.isNull())
            shown.checked = false;
        if (dimmedTitles.contains(item->text)) {
            // setColor() without a colour group changes all groups, so the item looks disabled
            // while it stays enabled and its submenu can open. Styles differ in which of the three
            // roles they use for menu text, hence all of them.
            const QColor colour = shown.palette.color(QPalette::Disabled, QPalette::Text);
            for (const QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
                shown.palette.setColor(role, colour);
        }
        QProxyStyle::drawControl(element, &shown, painter, widget);
    }
};

namespace {

// The current desktop's icon with a check mark on a disc at its lower right corner.
QIcon withCheckMark(const QIcon &icon, int size)
{
    // All measures scale with size. For 32 the disc is 16 wide and fills the square from (16, 16)
    // to (32, 32); the tick runs from (20.16, 24.32) down to (23.04, 27.2) and up to (28.16,
    // 21.12), with a pen 2.24 wide.
    QPixmap pixmap = icon.pixmap(size);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = size * 0.5;
    const QRectF disc(size - side, size - side, side, side);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::teal());
    painter.drawEllipse(disc);
    QPainterPath tick;
    tick.moveTo(disc.left() + side * 0.26, disc.top() + side * 0.52);
    tick.lineTo(disc.left() + side * 0.44, disc.top() + side * 0.70);
    tick.lineTo(disc.left() + side * 0.76, disc.top() + side * 0.32);
    painter.setPen(QPen(Theme::inkOnColor, side * 0.14, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(tick);
    // Ended before the pixmap is copied into the icon, so that the icon gets the finished drawing.
    painter.end();
    return QIcon(pixmap);
}

} // namespace

// Fills the three seams with the real behaviour. A replacement for isItemOnScreen has to be set
// before install(), which already calls it.
TrayController::TrayController(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services))
{
    isItemOnScreen = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    showToast = [](const QString &text, double seconds) { Toast::show(text, seconds); };
    renameDesktop = [this](const Desktop &desktop) { renameDesktopAlert(desktop, m_services.catalog, m_services.alerts); };
}

// Defined here because the header only forward-declares DimmedItemStyle, QMenu and
// QSystemTrayIcon, and unique_ptr needs the complete types to delete them.
TrayController::~TrayController() = default;

std::unique_ptr<QSystemTrayIcon> TrayController::plainItem()
{
    auto item = std::make_unique<QSystemTrayIcon>();
    item->setToolTip(QStringLiteral("Vorlune"));
    item->setIcon(DesktopBadge::applicationIcon());
    return item;
}

void TrayController::install(std::unique_ptr<QSystemTrayIcon> item)
{
    // Ownership of an item handed in passes to the controller.
    m_statusItem = item ? std::move(item) : plainItem();
    m_menu = std::make_unique<QMenu>();
    // The menu stays empty until it is first opened; each opening fills it just before it is
    // shown.
    connect(m_menu.get(), &QMenu::aboutToShow, this, [this] { rebuildMenu(*m_menu); });
    // setContextMenu() does not take ownership, so m_menu keeps the menu alive for the item.
    m_statusItem->setContextMenu(m_menu.get());
    // Sends the open menu's key presses through eventFilter().
    m_menu->installEventFilter(this);
    // A plain click opens the menu too, as the status item does elsewhere.
    connect(m_statusItem.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // A question waits for its answer (a naming dialog, a prompt of the Board, a file
        // dialog or an alert out of sight): the click brings it back, wherever the window
        // manager put it, instead of the menu.
        const bool afterBringingBack = std::exchange(m_broughtBack, false);
        // The flag was cleared just above, so it speaks only for the click directly before this
        // one. Example: a first click brings a dialog back and sets it; the dialog is answered,
        // and a quick second click arrives as DoubleClick with afterBringingBack true, so it opens
        // the menu. Any other DoubleClick is ignored, as its first half was already handled as a
        // Trigger.
        if (bringBackWaitingQuestion()) {
            m_broughtBack = true;
            if (m_menu)
                m_menu->hide();
            return;
        }
        // A quick click after one that brought a question back is a click of its own.
        const bool click = reason == QSystemTrayIcon::Trigger
            || (reason == QSystemTrayIcon::DoubleClick && afterBringingBack);
        if (click && m_menu && !m_menu->isVisible())
            m_menu->popup(QCursor::pos());
    });

    // Queued, so refresh() runs from the event loop after the emitting code has finished and reads
    // settled values. This also holds when the catalog emits during the refresh that rebuildMenu()
    // asks for.
    connect(&m_services.catalog, &DesktopCatalog::displaysChanged, this, &TrayController::refresh,
            Qt::QueuedConnection);
    // Queued for the same reason: at the moment of the signal the setting may not have its new
    // value yet.
    connect(&m_services.settings, &AppSettings::objectWillChange, this, &TrayController::refresh,
            Qt::QueuedConnection);

    // The tray's display can change only when screens come, go or change roles, as RandR tells.
    connect(qApp, &QGuiApplication::screenAdded, this, &TrayController::checkFocusDisplay);
    connect(qApp, &QGuiApplication::screenRemoved, this, &TrayController::checkFocusDisplay);
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, &TrayController::checkFocusDisplay);

    // Icon and tooltip are set before show(), so a new item never appears blank. For an item that
    // is already visible, show() changes nothing.
    refresh();
    m_statusItem->show();
    // The first look. It lets checkItemVisible() tell a tray that went away from one that was
    // never there.
    m_itemWasShown = isItemOnScreen();
    for (double delay : {3.0, 12.0})
        m_services.clock->schedule(delay, this, [this] { checkItemVisible(); });
}

// Prefers the current desktop of the focus display. If there is no focus display, or the catalog
// has no current desktop for it, the first display's is taken; without displays the result is
// empty.
std::optional<Desktop> TrayController::focusCurrentDesktop(const std::optional<DisplayId> &focus) const
{
    const DesktopCatalog &catalog = m_services.catalog;
    if (focus) {
        if (auto current = catalog.currentDesktopOnDisplay(focus->uuid))
            return current;
    }
    if (!catalog.displays().isEmpty())
        return catalog.displays().front().current();
    return std::nullopt;
}

QString TrayController::tooltip() const
{
    return m_tooltip;
}

void TrayController::refresh()
{
    if (!m_statusItem)
        return;
    // Returns before the provider or the catalog is asked. The title is emptied too, so the menu
    // gets no heading. A change of isUnsupported after install() shows only at the next refresh().
    if (isUnsupported) {
        m_title = {};
        m_tooltip = unsupportedTooltip;
        show(DesktopBadge::applicationIcon(true), m_tooltip);
        return;
    }
    const AppSettings &settings = m_services.settings;
    const std::optional<DisplayId> focus = m_services.provider.focusDisplay();
    // Remembered so that checkFocusDisplay() can tell whether a screen change matters.
    m_lastFocusDisplay = focus;

    TrayTitle::Input input;
    input.style = settings.trayStyle();
    input.maxWidth = settings.trayMaxWidth();
    input.showAllDisplays = settings.showAllDisplaysInTray();
    input.hideDimmed = settings.hideDimmedSpaces();
    input.showColors = settings.showColorsInTray();
    input.focusDisplay = focus;
    input.displays = m_services.catalog.displays();
    m_title = TrayTitle::make(input);

    const std::optional<Desktop> current = focusCurrentDesktop(focus);
    // The name is escaped because the other branch hands over HTML: a name containing < or & must
    // read as typed in either case.
    const QString name = current ? current->displayName() : QStringLiteral("Vorlune");
    // The title is the tooltip; with nothing to show (the icon-only style) the name stands in.
    m_tooltip = m_title.plainText().trimmed().isEmpty() ? name.toHtmlEscaped() : m_title.toHtml();
    show(current ? DesktopBadge::icon(*current) : DesktopBadge::applicationIcon(), m_tooltip);
}

// Needs m_statusItem, which refresh() has checked. cacheKey() stands for an icon's shared data,
// not its looks, so an identical picture drawn anew still counts as a change.
void TrayController::show(const QIcon &icon, const QString &tooltip)
{
    // The tray host redraws on every change it is told of, so tell it only of real ones.
    if (icon.cacheKey() != m_statusItem->icon().cacheKey())
        m_statusItem->setIcon(icon);
    if (tooltip != m_statusItem->toolTip())
        m_statusItem->setToolTip(tooltip);
}

// With fewer than two displays the focus cannot move between them, so the provider is not asked.
void TrayController::checkFocusDisplay()
{
    if (m_services.catalog.displays().size() < 2)
        return;
    const std::optional<DisplayId> focus = m_services.provider.focusDisplay();
    // Differs when a focus display has appeared or vanished, or when both are known and their
    // uuids are unequal. None before and none now is no change.
    const bool differs = focus.has_value() != m_lastFocusDisplay.has_value()
        || (focus && m_lastFocusDisplay && focus->uuid != m_lastFocusDisplay->uuid);
    if (differs)
        refresh();
}

// Example with a tray present at install() and then gone: the look at 3 s starts the 30 s wait,
// the look at 12 s returns because of m_awaitingTray, and the look at 33 s warns if the tray is
// still away. If no tray was ever there, the look at 3 s warns at once.
void TrayController::checkItemVisible()
{
    AppSettings &settings = m_services.settings;
    const QVariant kept = settings.value(TrayPlacement::visibleKey);
    // Only a stored boolean false counts as hidden by choice; a missing value or one of another
    // type counts as kept.
    const bool userKeptItem = kept.typeId() == QMetaType::Bool ? kept.toBool() : true;
    const QVariant warned = settings.value(warnedMissingItemKey);
    if (isItemOnScreen()) {
        m_itemWasShown = true;
        return;
    }
    if (!userKeptItem || (warned.typeId() == QMetaType::Bool && warned.toBool()))
        return;
    // The tray that showed the item is gone: it is looked at once more when it has had
    // the time to come back, and meanwhile no look warns.
    if (std::exchange(m_itemWasShown, false)) {
        // The exchange above has cleared m_itemWasShown, so the look after the wait goes on to the
        // warning instead of starting another wait.
        m_awaitingTray = true;
        m_services.clock->schedule(trayReturnSeconds, this, [this] {
            m_awaitingTray = false;
            checkItemVisible();
        });
        return;
    }
    if (m_awaitingTray)
        return;
    // Stored before the callback runs, so a look that falls due while the callback is still busy
    // does not warn a second time.
    settings.setValue(warnedMissingItemKey, true);
    if (onItemMissing)
        onItemMissing();
}

// The shortcut is only text in the title here, not a QAction shortcut, so eventFilter() does not
// act on it. Without a shortcuts object or a description the title comes back unchanged.
QString TrayController::withShortcut(const QString &title, const QString &shortcutName) const
{
    if (!m_services.shortcuts)
        return title;
    const QString shown = m_services.shortcuts->shownDescription(shortcutName);
    return shown.isEmpty() ? title : title + QStringLiteral("   ") + shown;
}

bool TrayController::eventFilter(QObject *watched, QEvent *event)
{
    // Qt does not run the shortcuts of a context menu's own items: the open menu
    // holds the keyboard, so it runs them itself.
    if (watched == m_menu.get() && event->type() == QEvent::KeyPress) {
        // The combination includes the modifiers, so Q alone does not match Ctrl+Q.
        const QKeySequence pressed(static_cast<QKeyEvent *>(event)->keyCombination());
        const QList<QAction *> actions = m_menu->actions();
        for (QAction *action : actions) {
            if (action->isEnabled() && !action->shortcut().isEmpty() && action->shortcut() == pressed) {
                // Closed first, so the action does not run under an open popup that holds the
                // keyboard. The actions outlive the closing, because the menu is cleared only when
                // it is next built.
                m_menu->close();
                action->trigger();
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

QStringList TrayController::greyedTitles() const
{
    return m_dimmedStyle ? m_dimmedStyle->dimmedTitles : QStringList();
}

// Leaves the tooltip alone when there is no shortcuts object or no reason. The text can be seen
// only because rebuildMenu() turns the menu's tooltips on.
void TrayController::explainUnavailable(QAction &item, const QString &shortcutName) const
{
    if (const auto reason = m_services.shortcuts ? m_services.shortcuts->unavailableReason(shortcutName) : std::nullopt)
        item.setToolTip(QStringLiteral("This shortcut is unavailable: ") + *reason);
}

bool TrayController::canJumpBack() const
{
    // History is kept per display, so the display under the cursor decides. If that is unknown the
    // first display stands in, and with no displays there is nothing to go back to.
    std::optional<DisplayId> display = m_services.provider.cursorDisplay();
    if (!display) {
        if (m_services.catalog.displays().isEmpty())
            return false;
        display = m_services.catalog.displays().front().display;
    }
    return m_services.switcher.history.previous(display->uuid).has_value();
}

void TrayController::rebuildMenu(QMenu &menu)
{
    // Comes before the sections, which all read the catalog, so that the menu shows the state at
    // the moment of opening.
    m_services.catalog.refresh();
    menu.clear();
    // A refused shortcut says why in its item's tooltip.
    menu.setToolTipsVisible(true);
    if (!m_dimmedStyle)
        m_dimmedStyle = std::make_unique<DimmedItemStyle>();
    // Without this a desktop that is no longer dimmed would still be drawn grey.
    m_dimmedStyle->dimmedTitles.clear();
    menu.setStyle(m_dimmedStyle.get());

    addTitleSection(menu);
    addBoardSection(menu);
    addDesktopSections(menu);
    addOrphansSection(menu);
    addCommandsSection(menu);
    addNoteAndRunSection(menu);
    addApplicationSection(menu);
}

// Uses the title from the last refresh(); building the menu does not compute it again.
void TrayController::addTitleSection(QMenu &menu)
{
    // The title heads the menu, as it would stand beside the item.
    if (!m_title.isEmpty() && !m_title.plainText().trimmed().isEmpty()) {
        // A plain menu item cannot draw rich text, so a label inside a widget action carries the
        // title's colours. The action takes ownership of the label.
        auto *heading = new QWidgetAction(&menu);
        auto *label = new QLabel(m_title.toHtml());
        label->setTextFormat(Qt::RichText);
        label->setContentsMargins(12, 4, 12, 4);
        heading->setDefaultWidget(label);
        // What a screen reader reads for the row.
        heading->setText(m_title.plainText().trimmed());
        heading->setEnabled(false);
        menu.addAction(heading);
        menu.addSeparator();
    }
}

void TrayController::addBoardSection(QMenu &menu)
{
    if (openBoard) {
        // The hook's text is the default. When the key shortcut is in use but has a reason for
        // being unavailable, the shortcut's own description replaces it, and the tooltip set below
        // gives the reason.
        QString trigger = boardShortcutDescription ? boardShortcutDescription() : QStringLiteral("the Board shortcut");
        // The Board's key shortcut, unless a tap of the chord stands in for it.
        const bool byShortcut = !m_services.settings.boardModifierTap();
        if (byShortcut && m_services.shortcuts && m_services.shortcuts->unavailableReason(ShortcutName::quickSwitcher))
            trigger = m_services.shortcuts->shownDescription(ShortcutName::quickSwitcher);
        QAction *board = menu.addAction(symbolImage(menu, u"square.grid.3x2"), QStringLiteral("Show the Board   ") + trigger,
                                        this, [this] { openBoard(); });
        if (byShortcut)
            explainUnavailable(*board, ShortcutName::quickSwitcher);
        menu.addSeparator();
    }
}

void TrayController::addDesktopSections(QMenu &menu)
{
    DesktopCatalog &catalog = m_services.catalog;
    const std::optional<DisplayId> focus = m_services.provider.focusDisplay();
    // A copy, so that moving the focus display to the front leaves the catalog's order alone. With
    // displays A, B, C and the focus on B, the sections come as B, A, C.
    QList<DisplayDesktops> displays = catalog.displays();
    if (focus) {
        for (qsizetype i = 0; i < displays.size(); ++i) {
            if (displays[i].display.matches(focus->uuid)) {
                displays.move(i, 0);
                break;
            }
        }
    }
    const bool linksActive = catalog.hasActiveLinks();
    for (qsizetype i = 0; i < displays.size(); ++i) {
        const DisplayDesktops &section = displays[i];
        QList<Desktop> shown;
        for (const Desktop &desktop : section.desktops) {
            // While links are active, linked desktops are listed only under the first display. If
            // both A and B hold linked desktops 1 and 2 and B also has its own 3, A lists 1 and 2
            // and B, headed as "only", lists just 3. A display left with nothing gets no section.
            if (i > 0 && linksActive && desktop.isLinked())
                continue;
            shown.append(desktop);
        }
        if (shown.isEmpty())
            continue;
        QString header;
        if (linksActive)
            header = i == 0 ? QStringLiteral("Desktops, on every display") : section.name + QStringLiteral(" only");
        else
            header = displays.size() >= 2 ? section.name : QStringLiteral("Desktops");
        menu.addAction(header)->setEnabled(false);

        if (const auto current = section.current()) {
            // On a later display the current desktop may be a linked one that was left out above;
            // then the row is left out as well.
            const bool listed = std::any_of(shown.begin(), shown.end(),
                                            [&](const Desktop &d) { return d.key == current->key; });
            if (listed)
                menu.addAction(QStringLiteral("    Current: ") + current->displayName())->setEnabled(false);
        }
        for (const Desktop &desktop : shown) {
            // A dimmed desktop shows no shortcut, and so gets no tooltip about one below. This
            // same string goes into dimmedTitles.
            const QString title = desktop.isDimmed()
                ? desktop.displayName()
                : withShortcut(desktop.displayName(), desktopShortcutName(desktop.key));
            QMenu *submenu = desktopSubmenu(desktop, &menu);
            submenu->setTitle(title);
            QIcon icon = DesktopBadge::menuIcon(desktop, 32);
            // The check mark is drawn before the icon is greyed, so a desktop that is both current
            // and dimmed has its mark greyed too.
            if (desktop.isCurrent)
                icon = withCheckMark(icon, 32);
            if (desktop.isDimmed()) {
                icon = QIcon(icon.pixmap(32, QIcon::Disabled));
                m_dimmedStyle->dimmedTitles.append(title);
            }
            submenu->setIcon(icon);
            QAction *item = menu.addMenu(submenu);
            if (!desktop.isDimmed())
                explainUnavailable(*item, desktopShortcutName(desktop.key));
            item->setData(desktop.key);
            item->setCheckable(true);
            // The item really is checked, although DimmedItemStyle leaves the style's own mark
            // undrawn.
            item->setChecked(desktop.isCurrent);
        }
        menu.addSeparator();
    }
}

void TrayController::addOrphansSection(QMenu &menu)
{
    DesktopCatalog &catalog = m_services.catalog;
    const qsizetype orphans = catalog.orphans().size();
    if (orphans > 0 && openDesktopSettings) {
        // One orphan gives "1 named desktop not currently present", three give "3 named desktops
        // not currently present".
        const QString title = QString::number(orphans) + QStringLiteral(" named desktop") + (orphans == 1 ? "" : "s")
            + QStringLiteral(" not currently present");
        menu.addAction(symbolImage(menu, u"questionmark.folder"), title, this, [this] { openDesktopSettings(QString()); });
        menu.addSeparator();
    }
}

void TrayController::addCommandsSection(QMenu &menu)
{
    if (startListening) {
        QAction *listen = menu.addAction(symbolImage(menu, u"waveform"),
                                         withShortcut(QStringLiteral("Listen"), ShortcutName::voiceListen), this,
                                         [this] { startListening(); });
        explainUnavailable(*listen, ShortcutName::voiceListen);
    }
    menu.addAction(QStringLiteral("Rename Current Desktop…"), this, [this] {
        // Looked up at the click, not when the menu was built, as the current desktop may have
        // changed while the menu was open.
        if (const auto current = m_services.catalog.currentDesktop())
            renameDesktop(*current);
    });
    QAction *jump = menu.addAction(withShortcut(QStringLiteral("Jump Back"), ShortcutName::jumpBack), this,
                                   [this] { jumpBack(); });
    jump->setEnabled(canJumpBack());
    explainUnavailable(*jump, ShortcutName::jumpBack);
    menu.addSeparator();
}

void TrayController::addNoteAndRunSection(QMenu &menu)
{
    DesktopCatalog &catalog = m_services.catalog;
    if (toggleNote)
        menu.addAction(symbolImage(menu, u"note.text"), QStringLiteral("Note for This Desktop"), this,
                       [this] { toggleNote(); });

    if (const auto current = catalog.currentDesktop()) {
        // Enabled or not: the menu is where an on-click automation is run.
        QList<Automation> onClick;
        for (const Automation &automation : m_services.automations.automationsForSpaceKey(current->key)) {
            if (automation.trigger == AutomationTrigger::onClick)
                onClick.append(automation);
        }
        if (!onClick.isEmpty()) {
            QMenu *run = menu.addMenu(symbolImage(menu, u"play.circle"), QStringLiteral("Run"));
            for (const Automation &automation : onClick) {
                // Each automation with its own symbol, as the Automations pane shows it.
                QAction *item = run->addAction(symbolImage(menu, automation.icon), automation.name, this,
                                               [this, id = automation.id] { runAutomation(id); });
                item->setData(automation.id);
            }
        }
    }
    // Added even if the section is empty; QMenu by default draws neighbouring separators as one
    // line.
    menu.addSeparator();
}

void TrayController::addApplicationSection(QMenu &menu)
{
    if (openSettings) {
        QAction *settings = menu.addAction(QStringLiteral("Settings…"), this, [this] { openSettings(); });
        // A real QAction shortcut, unlike the text from withShortcut(): eventFilter() finds and
        // runs it while the menu is open.
        settings->setShortcut(QKeySequence(QStringLiteral("Ctrl+,")));
        settings->setShortcutVisibleInContextMenu(true);
    }
    if (onShowTour)
        menu.addAction(QStringLiteral("Show the Tour"), this, [this] { onShowTour(); });
    if (m_services.updates)
        menu.addAction(m_services.updates->makeCheckAction(&menu));
    menu.addSeparator();
    QAction *quit = menu.addAction(QStringLiteral("Quit Vorlune"), qApp, &QCoreApplication::quit);
    quit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    quit->setShortcutVisibleInContextMenu(true);
}

// The caller sets the title and icon. Actions capture the key by value, not the desktop, so each
// works on the catalog's state at the click. Switching is left out for the current desktop, and
// dimming and removing need a record.
QMenu *TrayController::desktopSubmenu(const Desktop &desktop, QWidget *parent)
{
    auto *submenu = new QMenu(parent);
    const QString key = desktop.key;
    if (!desktop.isCurrent) {
        submenu->addAction(QStringLiteral("Switch to This Desktop"), this, [this, key] { switchToDesktop(key); })
            ->setData(key);
        submenu->addSeparator();
    }
    submenu->addAction(desktop.hasName() ? QStringLiteral("Rename…") : QStringLiteral("Name…"), this,
                       [this, key] {
                           // Does nothing if the desktop has gone since the menu was built.
                           if (const auto found = m_services.catalog.desktopForKey(key))
                               renameDesktop(*found);
                       })
        ->setData(key);
    if (openDesktopSettings)
        submenu->addAction(QStringLiteral("Icon and Colour…"), this, [this, key] { openDesktopSettings(key); })
            ->setData(key);
    if (desktop.hasRecord()) {
        submenu->addAction(desktop.isDimmed() ? QStringLiteral("Show in Indicators")
                                              : QStringLiteral("Hide from Indicators (Dim)"),
                           this, [this, key] { toggleDim(key); })
            ->setData(key);
        submenu->addSeparator();
        submenu->addAction(QStringLiteral("Remove Name"), this, [this, key] { removeName(key); })->setData(key);
    }
    return submenu;
}

void TrayController::switchToDesktop(const QString &key)
{
    // The outcome may arrive after the controller has been destroyed; the QPointer is then null
    // and the callback does nothing.
    QPointer<TrayController> self = this;
    m_services.switches.switchTo(key, [self](const SwitchOutcome &outcome) {
        // Already being on the desktop is no failure to the user, so it stays silent like a
        // success.
        if (!self || outcome || outcome.error().is(SwitchError::Kind::alreadyThere))
            return;
        self->showToast(QStringLiteral("Could not switch: ") + outcome.error().description(), toastSeconds);
    });
}

void TrayController::jumpBack()
{
    QPointer<TrayController> self = this;
    // Unlike switchToDesktop(), every failure is shown here, in the error's own words.
    m_services.switches.switchBack([self](const SwitchOutcome &outcome) {
        if (self && !outcome)
            self->showToast(outcome.error().description(), toastSeconds);
    });
}

void TrayController::toggleDim(const QString &key)
{
    const auto desktop = m_services.catalog.desktopForKey(key);
    // Turns the record's flag round as it stands now. A desktop without a record counts as not
    // dimmed, so it becomes dimmed.
    if (desktop)
        m_services.catalog.setDimmed(desktop->record ? !desktop->record->isDimmed : true, key);
}

void TrayController::removeName(const QString &key)
{
    // The shortcut's name is derived from the key, so it is reset together with the record and
    // does not outlast it.
    if (m_services.shortcuts)
        m_services.shortcuts->reset({desktopShortcutName(key)});
    m_services.catalog.forgetKey(key);
}

void TrayController::runAutomation(const QString &id)
{
    // Searched again by id, so an automation edited since the menu was built runs as it is now,
    // and one deleted meanwhile does nothing. The return also ends the walk, in case the run
    // changes the store.
    for (const Automation &automation : m_services.automations.all()) {
        if (automation.id == id) {
            m_services.runAutomation(automation);
            return;
        }
    }
}

} // namespace vorlune::app

#include "moc_TrayController.cpp"
