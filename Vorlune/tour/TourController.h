#pragma once

#include "Vorlune/tour/TourPanel.h"
#include "Vorlune/tour/TourPanelModel.h"
#include "Vorlune/state/DesktopServices.h"
#include "Vorlune/widgets/Alerts.h"
#include "core/common/Clock.h"
#include "core/tour/TourBlocker.h"
#include "core/tour/TourEnvironment.h"
#include "core/tour/TourKeys.h"
#include "core/tour/TourProgress.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <functional>
#include <memory>
#include <optional>

namespace vorlune {
class DesktopCatalog;
class LiveSpaceProvider;
class Permissions;
} // namespace vorlune

class QTimer;
class QWindow;

namespace vorlune::app {

class AppSettings;

// Runs the guided tour: shows each step on the tour card, completes it when the
// user really does it (the Board opens, a switch from the Board lands, a name is
// stored, a spoken name switches), skips a step that cannot be done here after
// saying why, waits with a prompt for what a step needs, and keeps the step
// reached in "tour.step" so a tour resumes at the next launch. Main thread only.
class TourController : public QObject {
    Q_OBJECT
public:
    // The owner passes on the Board's and the voice commands' events (boardShown(),
    // completeIfCurrent()); names stored through the catalog are followed here.
    struct Services : DesktopServices {
        Permissions &permissions;
    };

    TourController(Services services, std::shared_ptr<Clock> clock, QObject *parent = nullptr);
    ~TourController() override;

    // ---- starting and ending ----
    void start();
    // The welcome window's Done: a first tour, unless one was completed or is under way.
    void startAfterOnboarding();
    // At launch: the tour saved under way goes on at its step.
    void resumeIfInterrupted();
    // The tray's "Show the Tour" and the General pane: from the first step, whatever came before.
    void restart();

    // ---- the card's buttons ----
    void skipStep();
    void closeTour();
    void endTourDone();
    // The last step's guide: the one that ships with Vorlune, or a warning that it is not there.
    void openGuide();

    // ---- events ----
    void completeIfCurrent(TourStep step);

    // Whether the program carries a window to another desktop by a modifier drag;
    // without it the step that asks for one is skipped, saying why.
    bool canCarryWindows = false;
    void boardShown();
    void boardClosed();
    // The Board opened as the drop target of a carried window: the card stays above it, in one line.
    void dropBoardShown();
    // Shows the step again when what blocks it changed; each second while a step waits.
    void recheckBlocker();

    // ---- what a step is judged and shown with ----
    TourKeys boardShortcutKeys() const;
    TourEnvironment environment() const;
    std::optional<TourPanelModel::PermissionPrompt> permissionPrompt(TourBlocker blocker) const;

    bool isRunning() const { return m_running; }
    const TourProgress &progress() const { return m_progress; }
    TourPanelModel &model() { return m_model; }
    // None until the first tour starts.
    TourPanel *panel() const { return m_panel.get(); }
    std::optional<TourBlocker> shownBlocker() const { return m_shownBlocker; }

    // Whether the Board shows now; none: it does not.
    std::function<bool()> isBoardVisible;
    // Whether another program holds the combination of a shortcut name, so that
    // pressing it does nothing here; none: no shortcut is held elsewhere.
    std::function<bool(const QString &name)> isShortcutHeldElsewhere;
    // The Board's window that has the keyboard, which the card stays above while the Board shows.
    std::function<QWindow *()> boardWindow;
    // Where a missing guide is told.
    std::shared_ptr<Alerts> alerts = std::make_shared<LiveAlerts>();
    // What the card asks of the window manager, handed to it when it is built.
    TourPanelWindowRequests panelWindowRequests;

    static constexpr double tickDuration = 0.8;
    static constexpr double noteDuration = 2.0;
    static constexpr double pollInterval = 1.0;

protected:
    // Follows Vorlune's other windows as they show, move and go: the card keeps clear of them.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void show(TourStep step);
    void completeStep();
    void finishTour();
    void cancelTimers();
    void startPermissionPolling();
    void refreshPanel();
    void placePanel();
    void refitPanel();
    // Frames of Vorlune's windows shown now that the card keeps clear of: all but the
    // card, menus and windows that cover the whole screen (the Board's).
    QList<QRect> windowsToKeepClear(const QRect &screen) const;
    void followScreens();
    void saveStep();

    Services m_services;
    std::shared_ptr<Clock> m_clock;
    TourProgress m_progress;
    bool m_running = false;
    TourPanelModel m_model;
    std::unique_ptr<TourPanel> m_panel;
    QPointer<QScreen> m_panelScreen; // the screen the card was placed on
    QTimer *m_replace;               // coalesces the changes of other windows into one refit
    QSize m_fullCardSize;            // the whole card's, measured for the content shown
    bool m_placedByUser = false;     // dragged since it was last placed
    std::unique_ptr<ScheduledCall> m_tickTask;
    std::unique_ptr<ScheduledCall> m_noteTask;
    std::unique_ptr<ScheduledCall> m_permissionTimer;
    std::optional<TourStep> m_pending;
    std::optional<TourBlocker> m_shownBlocker;
    bool m_boardOpen = false;
};

} // namespace vorlune::app
