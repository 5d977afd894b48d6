#pragma once

#include "Vorlune/state/DesktopServices.h"
#include "Vorlune/state/SwitchActions.h"
#include "Vorlune/tray/TrayTitle.h"
#include "core/catalog/Desktop.h"
#include "core/common/Clock.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

class QAction;
class QIcon;
class QMenu;
class QSystemTrayIcon;

namespace vorlune {
class AutomationStore;
class DesktopCatalog;
class LiveSpaceProvider;
class SpaceSwitcher;
struct Automation;
} // namespace vorlune

namespace vorlune::app {

class Alerts;
class AppSettings;
class GlobalShortcuts;
class UpdateController;

// Owns the status item: the current desktop's mark in the system tray, its title
// as tooltip and menu heading, and the menu built afresh each time it opens.
class DimmedItemStyle;

class TrayController : public QObject {
    Q_OBJECT
public:
    struct Services : DesktopServices {
        // Its history says whether there is a desktop to jump back to.
        SpaceSwitcher &switcher;
        AutomationStore &automations;
        std::function<void(const Automation &automation)> runAutomation;
        SwitchActions switches;
        // Tells why a rename from the menu was refused.
        Alerts &alerts;
        // None: the menu shows no shortcuts.
        GlobalShortcuts *shortcuts = nullptr;
        // None: no update item.
        UpdateController *updates = nullptr;
        // Times the checks for a tray after install().
        std::shared_ptr<Clock> clock = Clock::system();
    };

    explicit TrayController(Services services, QObject *parent = nullptr);
    ~TrayController() override;

    // Puts the item in the tray: `item` when the program has shown one already
    // (plainItem(), shown first thing at start), else a new one shown once refreshed.
    void install(std::unique_ptr<QSystemTrayIcon> item = {});
    // An item with the application's icon, not yet shown.
    static std::unique_ptr<QSystemTrayIcon> plainItem();
    void refresh();
    void rebuildMenu(QMenu &menu);
    QMenu *desktopSubmenu(const Desktop &desktop, QWidget *parent);
    bool canJumpBack() const;

    QSystemTrayIcon *statusItem() const { return m_statusItem.get(); }
    QMenu *menu() const { return m_menu.get(); }
    // The desktop items the menu draws greyed: the dimmed desktops.
    QStringList greyedTitles() const;
    const StyledTitle &title() const { return m_title; }
    QString tooltip() const;

    // Called once per installation when no tray shows the item, which is looked at
    // 3 s and again 12 s after install(). A tray that showed the item and is gone at a
    // look is given trayReturnSeconds to come back before it is called.
    std::function<void()> onItemMissing;
    bool isUnsupported = false;

    // Hooks of later parts of the application; their items show only once set.
    std::function<void()> openBoard;
    std::function<QString()> boardShortcutDescription;
    std::function<void()> startListening;
    std::function<void()> toggleNote;
    std::function<void()> openSettings;
    std::function<void(const QString &key)> openDesktopSettings;
    std::function<void()> onShowTour;

    // Seams, for tests.
    std::function<bool()> isItemOnScreen;
    std::function<void(const QString &text, double seconds)> showToast;
    std::function<void(const Desktop &desktop)> renameDesktop;

    void checkItemVisible();
    void checkFocusDisplay();

    static inline const QString warnedMissingItemKey = QStringLiteral("menuBar.warnedMissingItem");
    // How long a tray that showed the item may be gone before the item counts as missing:
    // a tray restarting, with the window manager that holds it (fluxbox's, icewm's) or
    // with its panel, takes the item back once it is up again.
    static constexpr double trayReturnSeconds = 30.0;
    static inline const QString unsupportedTooltip =
        QStringLiteral("Vorlune cannot read desktops on this window manager.");

private:
    // The sections of the menu, top to bottom.
    void addTitleSection(QMenu &menu);
    void addBoardSection(QMenu &menu);
    void addDesktopSections(QMenu &menu);
    void addOrphansSection(QMenu &menu);
    void addCommandsSection(QMenu &menu);
    void addNoteAndRunSection(QMenu &menu);
    void addApplicationSection(QMenu &menu);
    void switchToDesktop(const QString &key);
    void jumpBack();
    void toggleDim(const QString &key);
    void removeName(const QString &key);
    void runAutomation(const QString &id);
    bool eventFilter(QObject *watched, QEvent *event) override;
    void explainUnavailable(QAction &item, const QString &shortcutName) const;
    QString withShortcut(const QString &title, const QString &shortcutName) const;
    std::optional<Desktop> focusCurrentDesktop(const std::optional<DisplayId> &focus) const;
    // Hands the tray item an icon and tooltip, where they differ from what it shows.
    void show(const QIcon &icon, const QString &tooltip);

    Services m_services;
    std::unique_ptr<QSystemTrayIcon> m_statusItem;
    // Before the menu that draws with it, so it goes after the menu.
    std::unique_ptr<DimmedItemStyle> m_dimmedStyle;
    std::unique_ptr<QMenu> m_menu;
    // The last click on the icon brought a question back: the toolkit takes the next
    // click, if quick, for the second of a double click.
    bool m_broughtBack = false;
    std::optional<DisplayId> m_lastFocusDisplay;
    // Whether a tray showed the item at the last look (install() the first), and whether
    // a tray that did is being given the time to come back.
    bool m_itemWasShown = false;
    bool m_awaitingTray = false;
    StyledTitle m_title;
    QString m_tooltip;
};

} // namespace vorlune::app
