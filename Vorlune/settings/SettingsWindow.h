#pragma once

#include "Vorlune/settings/LinkedPairingSection.h"
#include "Vorlune/settings/OnScreenPane.h"
#include "Vorlune/settings/SettingsTab.h"
#include "Vorlune/widgets/Alerts.h"
#include "core/catalog/DesktopCatalog.h"

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>

class QLabel;
class QListWidget;
class QScreen;
class QScrollArea;

namespace vorlune {
class NotesStore;
class Permissions;
class EwmhSupport;
class WindowPictureSource;
} // namespace vorlune

namespace vorlune::app {

class AppSettings;
class GlobalShortcuts;
class SettingsRouter;
class UpdateController;

// What the settings window reaches, set once by the start-up right after it builds
// the services. While `catalog` is empty the window is neither built nor shown; the
// window goes when the catalog goes.
struct SettingsServices {
    QPointer<DesktopCatalog> catalog;
    AppSettings *settings = nullptr;
    NotesStore *notes = nullptr;
    // The window manager's desktop functions; none: voice counts them as missing and
    // the sample of applications stays empty.
    EwmhSupport *ewmh = nullptr;
    // None: the sample applications are named by their windows alone.
    WindowPictureSource *windowPictures = nullptr;
    // Moves what is kept per desktop key besides its name (its note, its automations)
    // to another key; none: only the name moves.
    std::function<void(const QString &fromKey, const QString &toKey)> moveDesktopData;
    // Why the desktop-overview key cannot open the Board; none: it never fails.
    std::function<std::optional<QString>()> overviewKeyProblem;
    // The panes' warnings.
    std::shared_ptr<Alerts> alerts = std::make_shared<LiveAlerts>();
    // None: the shortcut rows show no recorder.
    GlobalShortcuts *shortcuts = nullptr;
    // None: the Updates section shows that nothing can check.
    UpdateController *updates = nullptr;
    // None: every permission counts as missing.
    Permissions *permissions = nullptr;
    // The welcome window; none: its button does nothing.
    std::function<void()> showWelcomeGuide;
    // Gives the live tour a fresh progress from the first step and starts it; none
    // while there is no tour controller, and then the button does nothing.
    std::function<void()> restartTour;
    // The screens the Board can open on, with their display UUIDs; none: no screen
    // has its own Board values to choose.
    std::function<QList<BoardScreenChoice>()> boardScreens;
    // Adds a desktop on another display and links it; none: no new desktop is offered.
    LinkWithNewDesktop linkWithNewDesktop;
    // Starts a spoken command or cancels the one in progress; none: "Try it now" does nothing.
    std::function<void()> tryListening;
    // The panes that other parts of the application own, by tab. A tab without one
    // shows only its title.
    std::map<SettingsTab, std::function<QWidget *()>> panes;
};

// The screen under the pointer, else the primary screen, else the first one.
QScreen *screenUnderPointer();
// The first size of the window on a screen's visible area (none: no screen).
QSize settingsContentSize(const std::optional<QRect> &visibleArea);
// `frame` moved and shrunk to lie inside `visibleArea`; the left and top edges win
// when the frame is larger than the area.
QRect fittedFrame(const QRect &frame, const QRect &visibleArea);
void fitWindowOnScreen(QWidget &window);

// The settings window: a sidebar of the panes in three sections and the pane of the
// router's tab beside it. Closing only hides it.
class SettingsWindow : public QWidget {
    Q_OBJECT
public:
    // The services and the router outlive the window (SettingsHost).
    SettingsWindow(AppSettings &settings, DesktopCatalog &catalog, SettingsServices &services, SettingsRouter &router,
                   QWidget *parent = nullptr);
    ~SettingsWindow() override;

    QListWidget *sidebar() const { return m_sidebar; }
    // The pane shown now, below its title.
    QWidget *pane() const { return m_pane; }
    SettingsTab shownTab() const { return m_shownTab; }

    // Where the platform-independent frame is kept between runs.
    static inline const QString frameKey = QStringLiteral("windowFrame.VorluneSettings2");
    static constexpr int refreshIntervalMs = 2000;
    static inline const QString refreshOwner = QStringLiteral("settings");

    std::optional<QRect> storedFrame() const;
    // Something the shown pane reads changed outside the preferences: it reads again.
    void resyncPane();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildSidebar();
    void selectInSidebar(SettingsTab tab);
    void showPane(SettingsTab tab);
    QWidget *makePane(SettingsTab tab);
    void saveFrame();
    // The page as tall as its wrapped texts need at the area's width.
    void fitPageHeight();
    void setPeriodicRefresh(bool on);

    AppSettings &m_settings;
    QPointer<DesktopCatalog> m_catalog;
    SettingsServices &m_services;
    SettingsRouter &m_router;
    QListWidget *m_sidebar = nullptr;
    QScrollArea *m_detail = nullptr;
    QLabel *m_paneTitle = nullptr;
    QWidget *m_pane = nullptr;
    SettingsTab m_shownTab = SettingsTab::desktops;
};

} // namespace vorlune::app
