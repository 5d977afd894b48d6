/*
 * Builds the running program out of its parts, joins them with callbacks and signals, and takes
 * them down again. launch() calls the start functions in an order that matters, because later ones
 * use what earlier ones made. From then on control runs through the callbacks: a shortcut or the
 * tray opens the Board, toggles voice or shows a note, and the state tells notes and overlay of a
 * desktop change. There are three ends: terminate(), endWithoutDisplay() and salvage(). m_ending
 * and m_terminated mark how far an end has gone, and salvage() relies on the m_salvage pointers
 * set during the start.
 */
#include "Vorlune/shell/AppDelegate.h"

#include "Vorlune/state/AppSettings.h"
#include "Vorlune/state/AppState.h"
#include "Vorlune/automations/AutomationsPane.h"
#include "Vorlune/board/BoardDesktopOperations.h"
#include "Vorlune/board/BoardSurface.h"
#include "Vorlune/board/BoardController.h"
#include "Vorlune/input/GlobalShortcuts.h"
#include "Vorlune/input/HotkeyManager.h"
#include "Vorlune/input/OverviewKey.h"
#include "Vorlune/shell/BoardWiring.h"
#include "Vorlune/shell/LiveEnvironment.h"
#include "Vorlune/tracking/TrackingPane.h"
#include "Vorlune/tray/TrayController.h"
#include "Vorlune/notes/NotesController.h"
#include "Vorlune/board/DesktopLinker.h"
#include "Vorlune/settings/SettingsHost.h"
#include "Vorlune/settings/SettingsWindow.h"
#include "Vorlune/overlays/DragToMoveController.h"
#include "Vorlune/overlays/HoverStripController.h"
#include "core/spaces/DisplayHelpers.h"
#include "Vorlune/overlays/SwitchOverlayController.h"
#include "Vorlune/state/SystemLog.h"
#include "Vorlune/state/UpdateController.h"
#include "Vorlune/tour/TourController.h"
#include "Vorlune/voice/VoiceController.h"
#include "Vorlune/welcome/CapabilitiesStep.h"
#include "Vorlune/welcome/WelcomeWindow.h"
#include "Vorlune/widgets/DesktopIcon.h"
#include "Vorlune/widgets/PasteGuard.h"
#include "Vorlune/widgets/PopupKeeper.h"
#include "Vorlune/widgets/SymbolMark.h"
#include "Vorlune/widgets/Toast.h"
#include "Vorlune/widgets/WindowActivation.h"
#include "core/automations/AutomationStore.h"
#include "core/automations/DBusNotificationSender.h"
#include "core/automations/ChildScopes.h"
#include "core/automations/ChildSessions.h"
#include "core/catalog/DesktopCatalog.h"
#include "core/catalog/NameStore.h"
#include "core/catalog/WindowManagerNames.h"
#include "core/spaces/EwmhSupport.h"
#include "core/tracking/NotesStore.h"
#include "core/voice/AudioInputWatch.h"
#include "core/voice/DecoderPool.h"
#include "core/tracking/UsageSampler.h"
#include "core/switching/SessionState.h"
#include "platform/x11/EveryDesktopWindow.h"
#include "platform/x11/FramePlacementWatch.h"
#include "platform/x11/RawInputMonitor.h"
#include "platform/x11/OverlayWindowHints.h"
#include "platform/x11/X11WindowHints.h"
#include "platform/x11/X11DesktopNames.h"
#include "platform/x11/X11WindowCarrier.h"
#include "platform/x11/X11Overview.h"
#include "platform/x11/X11KeyGrabber.h"
#include "platform/x11/X11SelectionReader.h"

#include <QCoreApplication>
#include <QApplication>
#include <QFileInfo>
#include <QMimeData>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QPointer>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <cstdio>

namespace vorlune::app {

// Makes none of the parts; launch() does. Until startState() has run, m_state is null, and
// terminate() returns without doing anything.
AppDelegate::AppDelegate(AppSettings &settings, QObject *parent)
    : QObject(parent), m_settings(settings), m_compositor(&x11::isCompositing)
{
}

// Covers an owner that did not call terminate() itself. After an earlier call this one returns at
// once, because m_terminated is set.
AppDelegate::~AppDelegate()
{
    terminate();
}

// The order carries dependencies. startState() passes on the child sessions, startTray() needs the
// shortcuts and the updater from startInput(), and startBoard() sets callbacks on the tray.
// startSettingsWindow() takes the voice controller and the Board's operations.
// startTourAndWelcome() comes after startOverlays() because it looks at m_dragToMove, and after
// startSettingsWindow() because it adds callbacks to the settings host.
void AppDelegate::launch()
{
    m_popupKeeper = std::make_unique<PopupKeeper>();
    startPasting();
    m_framePlacement = std::make_unique<x11::FramePlacementWatch>();
    // The widget helpers reach X11 only through the functions handed over here and in the next two
    // calls. This happens before the start functions below make windows that may need them.
    useAboveKeyWindowRequests({.keepAbove = &x11::keepAbove,
                               .raiseAboveAgain = &x11::raiseAboveAgain,
                               .activateAsPager = &x11::activateAsPager});
    useMoveToCurrentDesktop(&x11::moveToCurrentDesktop);
    useIsOutOfSight(&x11::isOutOfSight);
    // The tray icon is what the user waits for: it docks now, with the application's
    // icon, and shows the current desktop once the rest is built.
    std::unique_ptr<QSystemTrayIcon> trayItem = TrayController::plainItem();
    trayItem->show();
    startChildSessions();

    // Drawn once the tray icon shows, for every window from here on.
    QApplication::setWindowIcon(applicationIcon());

    // Icons are drawn from the start; without the font they show numbers and initials.
    if (!DesktopIcon::loadFont())
        SystemLog::write(QStringLiteral("Desktop icons need the package fonts-material-design-icons-iconfont; "
                                        "numbers and initials stand in."));

    startState();
    startInput();
    startTray(std::move(trayItem));
    startBoard();
    startHotkeysAndVoice();
    startNotes();
    startSettingsWindow();
    startSwitchOverlay();
    startWindowManagerNames();
    startOverlays();
    startTourAndWelcome();
    watchAudioInput();

    // Written after the overlays have started, because the line reports whether drag to move is
    // really running.
    SystemLog::write(startupLine());

    startAccessibilityGrant();
    // If the window manager does not publish its desktops, the tray is told so and redrawn; the
    // rest of the program stays up.
    if (!m_state->ewmh().publishesDesktops()) {
        m_tray->isUnsupported = true;
        m_tray->refresh();
    }

    tellStoredFileProblems();
}

// Makes the paste guard with a reader for X11 selections where one can be had. On another
// platform, or when the selection reader has no connection, the guard gets an empty reader.
void AppDelegate::startPasting()
{
    PasteGuard::Reader reader;
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        m_selectionReader = std::make_unique<x11::X11SelectionReader>();
        if (m_selectionReader->isConnected()) {
            // The function keeps a plain pointer to the selection reader owned by
            // m_selectionReader, so that object has to outlive the guard's use of the function.
            reader = [selections = m_selectionReader.get()](const PasteGuard::Request &request,
                                                            PasteGuard::Done done) {
                using Read = x11::X11SelectionReader;
                // Translates between two separate enums. Whatever is not the clipboard is read
                // from the primary selection.
                const Read::Selection selection = request.selection == PasteGuard::Selection::clipboard
                    ? Read::Selection::clipboard
                    : Read::Selection::primary;
                selections->read(selection, request.formats, request.time, request.largest,
                                 [done = std::move(done)](Read::Outcome outcome, std::unique_ptr<QMimeData> data) {
                                     // Received and too large keep their meaning; every other
                                     // outcome of the read is told to the guard as nothing.
                                     const PasteGuard::Outcome told = outcome == Read::Outcome::received
                                         ? PasteGuard::Outcome::received
                                         : outcome == Read::Outcome::tooLarge ? PasteGuard::Outcome::tooLarge
                                                                              : PasteGuard::Outcome::nothing;
                                     done(told, std::move(data));
                                 });
            };
        }
    }
    m_pasteGuard = std::make_unique<PasteGuard>(std::move(reader), alerts);
}

void AppDelegate::startChildSessions()
{
    // Children of automations are held from the first (the record is written to
    // disk: after the tray icon, which starts nothing). What a crash of an earlier
    // run left running is ended meanwhile on a thread of its own: what starts now
    // is told apart from it by its session and start time.
    m_childSessions = std::make_unique<ChildSessions>();
    ChildSessions &children = *m_childSessions;
    // Set before the first hold, so that salvage() can already end children if the rest of the
    // start goes wrong.
    m_salvageChildren = &children;
    children.hold();
    children.useScopes(std::make_shared<ChildScopes>());
    // Recorded in the runtime folder, or in the data folder where there is none or it
    // cannot be used; an earlier run may have recorded in either.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // The list is in order of preference. The data folder is always in it, and the runtime folder
    // goes in front when the system names one, giving runtime first and data second.
    QStringList folders{QFileInfo(NameStore::defaultPath()).absolutePath()};
    if (!runtime.isEmpty())
        folders.prepend(runtime + QStringLiteral("/vorlune"));
    std::optional<QString> recordedIn;
    QStringList refused;
    for (const QString &folder : folders) {
        // The first folder that accepts the record ends the search, so there is one record at
        // most. refused then holds only the folders tried before it.
        if (recordedIn)
            break;
        if (const auto kept = children.keepRecordIn(folder); kept)
            recordedIn = folder;
        else
            refused.append(QStringLiteral("%1 cannot be used: %2.").arg(folder, kept.error()));
    }
    // Every folder an earlier run may have recorded in; a refused one is not read.
    children.endLeftoversLater(folders, [this](int ended) {
        // Nothing is logged when no process was ended. The line is queued to this object's thread,
        // because the count arrives on the thread that did the ending.
        if (ended > 0)
            QMetaObject::invokeMethod(
                this,
                [ended] {
                    SystemLog::write(QStringLiteral("Vorlune: ended %1 processes a crashed run left behind").arg(ended));
                },
                Qt::QueuedConnection);
    });
    // Nothing to tell when the first folder was accepted, as no other was tried.
    if (refused.isEmpty())
        return;
    // Two cases remain. If the runtime folder was refused and the data folder accepted, the first
    // text names the data folder as the one in use and the runtime folder as the one to clear. If
    // no folder was accepted, the second text says that leftovers will not be ended.
    const QString outcome = recordedIn
        ? QStringLiteral("Vorlune keeps the record of what its automations run in %1 instead, so what a crash "
                         "leaves running is still ended at the next start. Remove what stands at %2 to have it used "
                         "again.")
              .arg(*recordedIn, folders.first())
        : QStringLiteral("Vorlune runs without a record of what its automations run: what a crash leaves running "
                         "is not ended at the next start.");
    // Only kept for now, since the start is still at its beginning; tellStoredFileProblems() shows
    // it at the end of launch(). The log and standard error get the text straight away.
    m_childRecordsAlert = Alert{QStringLiteral("A runtime folder cannot be used"), refused.join(u' ') + u' ' + outcome};
    const QString line = QStringLiteral("Vorlune: ") + m_childRecordsAlert->informativeText;
    SystemLog::write(line);
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
}

// Completes the live environment with the child sessions and the toast function, then builds the
// state from it. The environment takes a plain pointer to the child sessions, which is why
// startChildSessions() has to come first.
void AppDelegate::startState()
{
    m_live = std::make_unique<LiveEnvironment>();
    AppEnvironment environment = m_live->environment();
    environment.childSessions = m_childSessions.get();
    environment.showToast = &Toast::show;
    m_state = std::make_unique<AppState>(m_settings, std::move(environment));
    // Failures of the stores reach the user through this function. It captures this object, so
    // both orderly ends clear it when they are done.
    m_state->writeFailures().tell = [this](const QString &path, const QString &reason) {
        tellWriteFailure(path, reason);
    };
    // salvage() works from these pointers instead of going through m_state. The sampler and the
    // tracking store may be null, and are tested there.
    m_salvageNames = &m_state->store();
    m_salvageNotes = &m_state->notes();
    m_salvageSampler = m_state->sampler();
    m_salvageTracking = m_state->tracking();
}

void AppDelegate::startInput()
{
    auto grabber = std::make_unique<x11::X11KeyGrabber>();
    // A grabber that could not open is dropped and m_keyGrabber stays null. The shortcuts here and
    // the overview key later are then given a null pointer.
    if (grabber->isOpen())
        m_keyGrabber = std::move(grabber);
    m_shortcuts = std::make_unique<GlobalShortcuts>(m_settings, m_keyGrabber.get());
    m_inputMonitor = std::make_unique<x11::RawInputMonitor>();
    m_updates = std::make_unique<UpdateController>();
}

// Takes over the icon that launch() has already shown, so the tray controller carries on with that
// item instead of docking a second one.
void AppDelegate::startTray(std::unique_ptr<QSystemTrayIcon> trayItem)
{
    m_tray = std::make_unique<TrayController>(TrayController::Services{
        m_settings, m_state->catalog(), m_state->provider(), m_state->switcher(), m_state->automations(),
        [state = m_state.get()](const Automation &automation) { state->runAutomation(automation); },
        SwitchActions::of(*m_state), *alerts, m_shortcuts.get(), m_updates.get()});
    // Set before install(), so the handler is in place as soon as the controller takes the icon
    // over.
    m_tray->onItemMissing = [this] { showMissingItemAlert(); };
    m_tray->install(std::move(trayItem));
}

void AppDelegate::startBoard()
{
    m_board = std::make_unique<BoardController>(boardServices(*m_state), m_live->platform.displaySource);
    m_board->setShortcuts(m_shortcuts.get());
    connect(&m_live->platform.displaySource, &x11::RandrDisplaySource::screensChanged, m_board.get(),
            &BoardController::followScreens);
    // Each job of the Board drives a desktop overview of its own over the platform's window server.
    m_boardOperations = std::make_unique<BoardDesktopOperations>(boardOperationServices(*m_state), [this] {
        // Called once for each job, so it reads m_windowManagerNames at that time. The member is
        // still null while startBoard() runs, because startWindowManagerNames() comes later in
        // launch().
        auto driver = std::make_shared<x11::X11Overview>(
            m_live->platform.windowServer, [this] { return m_state->sessionState().blockingReason(); });
        // Each name goes with its desktop through the one writer of the names.
        driver->keepNamesWith(m_windowManagerNames.get());
        // A weak reference: the job owns its driver, and this only lets others ask about it. A
        // later job replaces it, so the latest driver is the one asked.
        m_overview = driver;
        return std::shared_ptr<OverviewDriving>(driver);
    });
    // True only while a job's driver still exists and has its overview open. Once the job has let
    // go of the driver, lock() gives null and the answer is false.
    m_state->sessionState().overviewShowing = [this] {
        const auto driver = m_overview.lock();
        return driver && driver->isOverviewOpen();
    };
    // A failure is told on the Board's screen without holding up the operation that reports it.
    m_boardOperations->showAlert = [this](const QString &message, const QString &informative, QScreen *screen) {
        alerts->post({message, informative}, nullptr, screen);
    };
    connect(m_boardOperations.get(), &BoardDesktopOperations::desktopDeleted, m_state.get(), &AppState::desktopDeleted);
    m_board->setDesktopOperations(m_boardOperations.get());
    // The settings host does not exist yet when this is set; it is looked up when the Board calls
    // the function.
    m_board->openSettingsWindow = [this] { m_settingsHost->open(SettingsTab::onScreen); };
    m_tray->openBoard = [board = m_board.get()] { board->open(); };
    m_tray->boardShortcutDescription = [board = m_board.get()] { return board->boardShortcutDescription(); };
}

void AppDelegate::startHotkeysAndVoice()
{
    m_hotkeys = std::make_unique<HotkeyManager>(
        HotkeyManager::Services{m_settings, m_state->catalog(), *m_shortcuts, SwitchActions::of(*m_state)},
        m_inputMonitor.get());
    m_hotkeys->openBoard = [board = m_board.get()] { board->open(); };
    m_hotkeys->closeBoard = [board = m_board.get()] { board->close(); };
    m_hotkeys->isBoardVisible = [board = m_board.get()] { return board->isVisible(); };
    // The Board's own handler is looked up at the moment of the call, so it may be set after this
    // line or not at all.
    m_hotkeys->onClosedByHotkey = [board = m_board.get()] {
        if (board->onClosedByHotkey)
            board->onClosedByHotkey();
    };
    // A factory, so the hotkey manager decides when the overview key is taken. What stands in its
    // way goes to the state, whose overviewKeyProblemChanged signal makes an open settings window
    // redraw its pane.
    m_hotkeys->makeOverviewKeyTap = [this](std::function<void()> action) {
        return std::make_unique<OverviewKey>(m_keyGrabber.get(), std::move(action),
                                             [state = m_state.get()](const std::optional<QString> &problem) {
                                                 state->setOverviewKeyProblem(problem);
                                             });
    };
    // The voice controller is given a reference to this pool, so the pool is made first and has to
    // outlive it.
    m_speechDecoders = std::make_unique<DecoderPool>();
    VoiceController::Options voiceOptions;
    voiceOptions.checkSpeech = VoiceController::liveSpeechCheck(m_settings, m_state->ewmh());
    m_voice = std::make_unique<VoiceController>(VoiceController::Services{m_settings, m_state->catalog(),
                                                                          m_state->provider(), m_state->ewmh(),
                                                                          SwitchActions::of(*m_state), *m_speechDecoders,
                                                                          m_compositor},
                                                voiceOptions);
    // The shortcut and the tray entry share toggle(), so either one can stop what the other began.
    m_hotkeys->onVoiceListen = [voice = m_voice.get()] { voice->toggle(); };
    m_tray->startListening = [voice = m_voice.get()] { voice->toggle(); };
    // Comes once the Board, overview key and voice callbacks are set. The two note callbacks
    // follow in startNotes(), within the same run of launch().
    m_hotkeys->start();
    // The Board's surfaces are made ahead of their first opening.
    QTimer::singleShot(1500, m_board.get(), [board = m_board.get()] { board->prewarm(); });
}

void AppDelegate::startNotes()
{
    // A note's file found damaged or unusable shows as the note opens: the alert stands
    // above the note and gives it the keyboard back once it is closed.
    m_state->notes().onProblem = [this](const QString &title, const QString &detail) {
        alerts->post({title, detail}, nullptr);
    };
    m_notes = std::make_unique<NotesController>(NotesController::Services{
        m_settings, m_state->catalog(), m_state->notes(), m_state->ewmh(), m_state->displayHelpers()});
    // Runs before the note's window is mapped, so the wanted desktop is already known when the
    // window first appears. The desktop's index on its display is passed on as the X11 desktop
    // number.
    m_notes->prepareToMap = [](QWidget &window, const Desktop &desktop) {
        x11::WindowHints hints;
        hints.desktop = quint32(desktop.space.indexOnDisplay);
        hints.standalone = true;
        x11::prepareToMap(quint32(window.winId()), hints);
    };
    m_notes->keepAboveOthers = [](QWidget &window, bool above) { x11::setKeptAbove(quint32(window.winId()), above); };
    // The state keeps this function and may call it after the notes are gone; the QPointer turns
    // null then and the call does nothing.
    m_state->onCurrentDesktopChanged = [notes = QPointer(m_notes.get())](const std::optional<Desktop> &desktop) {
        if (notes)
            notes->currentDesktopChanged(desktop);
    };
    connect(m_state.get(), &AppState::desktopDeleted, m_notes.get(), &NotesController::forgetKey);
    // The Board can appear in two ways, opened normally or as a drop target, and both put the
    // notes under it. The one closed signal undoes either.
    const auto underBoard = [notes = m_notes.get()] { notes->standUnderBoard(true); };
    connect(m_board.get(), &BoardController::shown, m_notes.get(), underBoard);
    connect(m_board.get(), &BoardController::shownAsDropTarget, m_notes.get(), underBoard);
    connect(m_board.get(), &BoardController::closed, m_notes.get(),
            [notes = m_notes.get()] { notes->standUnderBoard(false); });
    m_tray->toggleNote = [notes = m_notes.get()] { notes->toggleVisibility(); };
    m_hotkeys->onNotesToggleDock = [notes = m_notes.get()] { notes->toggleDock(); };
    m_hotkeys->onNotesShow = [notes = m_notes.get()] { notes->toggleVisibility(); };
    // The catalog's first refresh ran before the notes existed.
    m_notes->currentDesktopChanged(m_state->catalog().currentDesktop());
}

// Fills in everything the settings window may ask for. The panes and the screen list are passed as
// functions, so they are made or looked up when they are wanted and not during the start.
void AppDelegate::startSettingsWindow()
{
    m_settingsHost = std::make_unique<SettingsHost>();
    SettingsServices &settingsWindow = m_settingsHost->services;
    AppState *state = m_state.get();
    settingsWindow.catalog = &state->catalog();
    settingsWindow.settings = &m_settings;
    settingsWindow.notes = &state->notes();
    settingsWindow.ewmh = &state->ewmh();
    settingsWindow.windowPictures = state->windowPictures();
    settingsWindow.moveDesktopData = [state](const QString &fromKey, const QString &toKey) {
        state->moveDesktopData(fromKey, toKey);
    };
    settingsWindow.overviewKeyProblem = [state] { return state->overviewKeyProblem(); };
    connect(state, &AppState::overviewKeyProblemChanged, this, [host = m_settingsHost.get()] {
        // The host has no window to give until one has been opened, so the problem may change with
        // nothing to redraw.
        if (SettingsWindow *window = host->window())
            window->resyncPane();
    });
    settingsWindow.shortcuts = m_shortcuts.get();
    settingsWindow.alerts = alerts;
    settingsWindow.updates = m_updates.get();
    settingsWindow.permissions = &m_live->platform.permissions;
    // Each call makes a new pane and hands it to the caller without a parent. The same holds for
    // the tracking pane below.
    settingsWindow.panes[SettingsTab::automations] = [state = m_state.get()]() -> QWidget * {
        return new AutomationsPane(state->catalog(), state->automations(),
                                   [state](const Automation &automation, QObject *context,
                                           std::function<void(const AutomationRunReport &)> done) {
                                       state->runAutomation(automation, context, std::move(done));
                                   });
    };
    settingsWindow.panes[SettingsTab::tracking] = [state = m_state.get()]() -> QWidget * {
        return new TrackingPane(TrackingPane::Services{state->settings(), state->tracking(), state->sampler(),
                                                       state->idleMonitor(), [state] { state->updateTrackingInput(); }});
    };
    // Reads the screens at each call, so the choices follow what is connected. A screen without an
    // identifier is left out, because a choice could not be stored for it.
    settingsWindow.boardScreens = [this] {
        QList<BoardScreenChoice> screens;
        for (const ScreenInfo &screen : m_live->platform.displaySource.screens()) {
            if (const auto uuid = m_state->displayHelpers().uuidOf(screen))
                screens.append({*uuid, screen.name});
        }
        return screens;
    };
    settingsWindow.tryListening = [voice = m_voice.get()] { voice->toggle(); };
    // Uses the Board's operations to make a desktop, so startBoard() has to have run.
    m_settingsLinker = std::make_unique<DesktopLinker>(m_state->catalog(), m_state->settings(), m_boardOperations.get());
    settingsWindow.linkWithNewDesktop = [linker = m_settingsLinker.get()](
                                            const Desktop &desktop, const DisplayId &target,
                                            std::function<void(const std::optional<QString> &)> done) {
        linker->linkWithNewDesktop(desktop, target, std::move(done));
    };
    m_tray->openSettings = [host = m_settingsHost.get()] { host->open(); };
    // An empty key means that no particular desktop was asked for and is passed on as no key; the
    // Desktops tab opens either way.
    m_tray->openDesktopSettings = [host = m_settingsHost.get()](const QString &key) {
        host->open(SettingsTab::desktops, key.isEmpty() ? std::nullopt : std::optional<QString>(key));
    };
}

void AppDelegate::startSwitchOverlay()
{
    m_switchOverlay =
        std::make_unique<SwitchOverlayController>(m_settings, m_state->catalog(), m_state->displayHelpers());
    m_switchOverlay->compositor = m_compositor;
    // As with the notes, the state may outlive the overlay, so the callbacks hold a QPointer and
    // test it.
    m_state->onDesktopSwitched = [overlay = QPointer(m_switchOverlay.get())](const Desktop &desktop) {
        if (overlay)
            overlay->show(desktop);
    };
    m_state->onLinkedSwitchSettled = [overlay = QPointer(m_switchOverlay.get())](
                                         const Desktop &desktop, const QList<SwitchSettle::Entry> &entries) {
        if (overlay)
            overlay->showLinked(desktop, entries);
    };
    // While the voice panel is on screen the overlay is held back, so the two do not show at the
    // same time.
    m_switchOverlay->shouldSuppress = [voice = m_voice.get()] { return voice->hud().isPanelVisible(); };
}

// Asks for the missing input access once, then watches for it to arrive. When it does, the hotkey
// manager is told so that it can make use of it.
void AppDelegate::startAccessibilityGrant()
{
    Permissions &permissions = m_live->platform.permissions;
    if (permissions.accessibilityStatus() != PermissionStatus::granted) {
        if (!m_settings.value(askedAccessibilityKey).toBool()) {
            // The mark is stored before the prompt, so the question is not repeated at the next
            // start even if this run ends while it is open.
            m_settings.setValue(askedAccessibilityKey, true);
            permissions.promptAccessibilityOnce();
        }
    }
    // The status is read again because the prompt above may have changed it.
    if (permissions.accessibilityStatus() != PermissionStatus::granted)
        m_state->inputCapabilityWatcher().start();
    // The watcher logs the grant itself.
    m_state->inputCapabilityWatcher().onGranted = [hotkeys = m_hotkeys.get()] { hotkeys->accessibilityGranted(); };
    // Each time the program becomes active again the grant is checked afresh.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState applicationState) {
        if (applicationState != Qt::ApplicationActive)
            return;
        // Put off to the next turn of the event loop. The parts may have been taken down by then,
        // hence the tests of m_live and m_state.
        QTimer::singleShot(0, this, [this] {
            if (m_live && m_state && m_live->platform.permissions.accessibilityStatus() != PermissionStatus::granted)
                m_state->inputCapabilityWatcher().start();
        });
    });
}

// Collects what went wrong with stored files during the start and shows it one alert at a time.
// Each row of the table pairs a possible problem with the words for what was affected and what the
// program started with instead; rows without a problem are skipped.
void AppDelegate::tellStoredFileProblems()
{
    struct Told {
        std::optional<storedfile::Problem> problem;
        QString what;
        QString startedWith;
    };
    // A null tracking store means that tracking is off altogether, which is told differently from
    // a history that began empty.
    const bool tracking = m_state->tracking() != nullptr;
    const Told told[] = {
        {m_state->store().startupProblem(), QStringLiteral("Your desktop names"), QStringLiteral("an empty list")},
        {m_live->platform.windowServer->identityFileProblem(), QStringLiteral("Your desktops' identities"),
         QStringLiteral("those the X session holds, or new ones")},
        {m_settings.startupProblem(), QStringLiteral("Your preferences"), QStringLiteral("the default preferences")},
        {m_state->automations().startupProblem(), QStringLiteral("Your automations"), QStringLiteral("no automations")},
        {m_state->trackingProblem(), QStringLiteral("Your time tracking"),
         tracking ? QStringLiteral("an empty tracking history") : QStringLiteral("time tracking off")},
    };
    // One alert per problem, each saying where the file is and what was kept.
    QList<Alert> pending;
    // Put first, as this problem was met before any of the stores was opened.
    if (m_childRecordsAlert)
        pending.append(*m_childRecordsAlert);
    for (const Told &entry : told) {
        if (entry.problem)
            pending.append({entry.problem->title(entry.what), entry.problem->detail(entry.startedWith)});
    }
    // Notes are handled apart from the table, because a problem with their folder has two
    // different consequences and needs its own wording for each.
    if (const auto &notes = m_state->notes().startupProblem()) {
        // A folder that is never used (a link) hides the notes in it; one that takes no
        // new file still shows them.
        if (m_state->notes().refusesFolder()) {
            pending.append({QStringLiteral("Your notes are not shown"),
                            QStringLiteral("The notes folder %1 is not used: %2. The notes kept there are not shown "
                                           "or changed until it is replaced by a folder, and what is written in a "
                                           "note meanwhile is lost at quit.")
                                .arg(notes->path, notes->reason)});
        } else {
            pending.append({QStringLiteral("Your notes cannot be saved"),
                            QStringLiteral("The notes folder %1 cannot be written: %2. Notes can be read and edited, "
                                           "but changes are lost at quit until the folder can be written.")
                                .arg(notes->path, notes->reason)});
        }
    }
    tellInTurn(std::move(pending));
}

// Shows the first alert and gives the remaining ones to the function that runs when it is closed.
// With A, B and C waiting, A is posted and B and C travel along; closing A posts B with C, and the
// chain stops at the empty list. It also stops once m_ending is set.
void AppDelegate::tellInTurn(QList<Alert> pending)
{
    // The next one shows once the user has closed the one before, so each is read
    // and answered in turn; none holds up the program meanwhile.
    if (pending.isEmpty() || m_ending)
        return;
    // Taken out before the list is moved into the function below, which then holds only the
    // remaining alerts.
    const Alert alert = pending.takeFirst();
    // The alert can outlast this object, so the function holds a QPointer and drops the rest if it
    // has turned null. It is mutable because it moves the list on.
    alerts->post(alert, nullptr, nullptr, [self = QPointer(this), rest = std::move(pending)]() mutable {
        if (self)
            self->tellInTurn(std::move(rest));
    });
}

Alert AppDelegate::writeFailureAlert(const QString &path, const QString &reason)
{
    // Both values go into one arg() call, which replaces the markers in a single pass. A path that
    // itself contains "%2" is therefore left as it is.
    return {QStringLiteral("A change could not be saved"),
            QStringLiteral("%1 could not be written: %2. What it held before is kept, and Vorlune tries "
                           "again at the next change.")
                .arg(path, reason)};
}

// Can be called from any thread that writes a store. The log and standard error get the line on
// that thread at once; only the alert goes to the thread of this object.
void AppDelegate::tellWriteFailure(const QString &path, const QString &reason)
{
    const Alert alert = writeFailureAlert(path, reason);
    const QString line = QStringLiteral("Vorlune: ") + path + QStringLiteral(" could not be written: ") + reason;
    SystemLog::write(line);
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    // Stores write on threads of their own; the alert shows from the main thread, and
    // at quit, with no screen left to show it on, as a desktop notification.
    QMetaObject::invokeMethod(
        this,
        [this, alert] {
            // Read on this object's thread. With an automatic connection a failure reported from
            // that same thread runs this at once, so a save made by terminate() is told without
            // waiting for an event loop that may not run again.
            if (!m_ending) {
                alerts->post(alert, nullptr);
                return;
            }
            DBusNotificationSender notifications;
            (void)notifications.send(alert.message, alert.informativeText, 0);
        },
        Qt::AutoConnection);
}

// Makes the tour and lets the other parts report to it: the Board's signals, a switch by voice and
// a window carried by dragging each complete or advance a step. The welcome window comes after
// that wiring, since finishing it starts the tour.
void AppDelegate::startTourAndWelcome()
{
    m_tour = std::make_unique<TourController>(
        TourController::Services{m_settings, m_state->catalog(), m_state->provider(), m_live->platform.permissions},
        Clock::system());
    // The callbacks kept by the voice, drag, tray and settings parts hold this guarded pointer, so
    // calls that come after the tour has gone do nothing.
    QPointer<TourController> tour(m_tour.get());
    m_tour->isBoardVisible = [board = m_board.get()] { return board->isVisible(); };
    m_tour->panelWindowRequests = {.prepareForEveryDesktop = &x11::prepareForEveryDesktop,
                                   .keepAbove = &x11::keepAbove,
                                   .raiseAboveAgain = &x11::raiseAboveAgain,
                                   .compositor = m_compositor};
    m_tour->isShortcutHeldElsewhere = [shortcuts = m_shortcuts.get()](const QString &name) {
        return shortcuts->unavailableReason(name).has_value();
    };
    // Null while no Board surface is active. A surface whose panel has no native window yet gives
    // null as well.
    m_tour->boardWindow = [board = m_board.get()]() -> QWindow * {
        const BoardSurface *surface = board->activeSurface();
        return surface ? surface->panel().windowHandle() : nullptr;
    };
    connect(m_board.get(), &BoardController::shown, m_tour.get(), &TourController::boardShown);
    connect(m_board.get(), &BoardController::shownAsDropTarget, m_tour.get(),
            &TourController::dropBoardShown);
    connect(m_board.get(), &BoardController::closed, m_tour.get(), &TourController::boardClosed);
    connect(m_board.get(), &BoardController::switchedFromBoard, m_tour.get(),
            [tour = m_tour.get()] { tour->completeIfCurrent(TourStep::switchFromBoard); });
    m_voice->switched().fire = [tour] {
        if (tour)
            tour->completeIfCurrent(TourStep::sayIt);
    };
    // The step of moving a window is offered only when the drag controller exists, which depends
    // on startOverlays() having run before.
    if (m_dragToMove) {
        m_tour->canCarryWindows = true;
        m_dragToMove->onWindowMoved = [tour](const Desktop &) {
            if (tour)
                tour->completeIfCurrent(TourStep::moveWindow);
        };
    }
    m_tray->onShowTour = [tour] {
        if (tour)
            tour->restart();
    };
    m_settingsHost->services.restartTour = [tour] {
        if (tour)
            tour->restart();
    };
    m_settingsHost->services.showWelcomeGuide = [this] { showWelcome(); };

    // The guide is shown until the settings say it was completed. A tour broken off in an earlier
    // run is taken up separately below.
    if (!m_settings.hasCompletedOnboarding())
        showWelcome();
    m_tour->resumeIfInterrupted();
}

// Follows a microphone that comes or goes while the program runs. Absence is logged, while the
// open views and the tour are brought up to date in both cases.
void AppDelegate::watchAudioInput()
{
    // ALSA answers in the background: what shows whether there is a microphone reads
    // it again, and the log says once that voice has no input.
    connect(&m_live->platform.capabilities.audioInputWatch(), &AudioInputWatch::changed, this, [this](bool present) {
        if (!present)
            SystemLog::write(QStringLiteral("Vorlune voice: no microphone: ALSA has no capture device to open, so "
                                            "spoken commands cannot be heard"));
        // The welcome and settings windows are made on demand, so either may be missing when the
        // answer comes in.
        if (m_welcome)
            m_welcome->capabilities().refresh();
        if (SettingsWindow *window = m_settingsHost->window())
            window->resyncPane();
        if (m_tour)
            m_tour->recheckBlocker();
    });
}

// Creates the window at the first call and keeps it; later calls, such as one from the settings,
// only present the same window again.
void AppDelegate::showWelcome()
{
    if (!m_welcome) {
        Permissions &permissions = m_live->platform.permissions;
        WelcomeWindow::Services services;
        services.shortcuts = m_shortcuts.get();
        services.boardShortcut = [board = m_board.get()] { return board->boardShortcutDescription(); };
        // Asked at each check instead of being stored, so the answers follow the system. The
        // function holds a reference into m_live, which has to outlive the welcome window.
        services.isAvailable = [&permissions](Capability capability) {
            switch (capability) {
            case Capability::tray:
                return QSystemTrayIcon::isSystemTrayAvailable();
            case Capability::speechModel:
                return permissions.speechRecognitionStatus() == PermissionStatus::granted;
            case Capability::microphone:
                return permissions.microphoneStatus() == PermissionStatus::granted;
            }
            // Reached only by a value outside the three capabilities, which then counts as
            // unavailable.
            return false;
        };
        services.prepareToMap = [](QWidget &window) {
            x11::WindowHints hints;
            hints.moveAndCloseOnly = true;
            x11::prepareToMap(quint32(window.winId()), hints);
        };
        m_welcome = std::make_unique<WelcomeWindow>(m_settings, m_state->catalog(), std::move(services));
        QPointer<TourController> tour(m_tour.get());
        m_welcome->onFinish = [tour] {
            if (tour)
                tour->startAfterOnboarding();
        };
    }
    m_welcome->present();
}

// Puts the state of the capabilities on one line for the log. A missing version shows as a
// question mark, giving "Vorlune ? started: accessibility=" and so on.
QString AppDelegate::startupLine() const
{
    Permissions &permissions = m_live->platform.permissions;
    const PermissionStatus accessibility = permissions.accessibilityStatus();
    const QString version = QCoreApplication::applicationVersion();
    return QStringLiteral("Vorlune ") + (version.isEmpty() ? QStringLiteral("?") : version)
        + QStringLiteral(" started: accessibility=") + permissionStatusName(accessibility)
        + QStringLiteral(" microphone=") + permissionStatusName(permissions.microphoneStatus())
        + QStringLiteral(" speech=") + permissionStatusName(permissions.speechRecognitionStatus())
        + QStringLiteral(" ewmh=") + (m_state->ewmh().publishesDesktops() ? "true" : "false")
        + QStringLiteral(" instantSwitching=") + (m_settings.instantSwitching() ? "true" : "false")
        + QStringLiteral(" dragToMove=") + (m_dragToMove && m_dragToMove->isStarted() ? "on" : "off");
}

// Connects the catalog's names to the desktop names held on the X server, with the settings
// deciding whether and which names are written. The parts are joined first and the stored
// preferences applied after that.
void AppDelegate::startWindowManagerNames()
{
    m_desktopNames = std::make_unique<x11::X11DesktopNames>(*m_live->platform.windowServer);
    m_windowManagerNames = std::make_unique<WindowManagerNames>(m_state->catalog(), *m_desktopNames);
    WindowManagerNames *names = m_windowManagerNames.get();
    names->log = [](const QString &line) { SystemLog::write(line); };
    x11::X11SystemEvents &events = m_live->platform.systemEvents;
    connect(&events, &x11::X11SystemEvents::desktopNamesChanged, names, &WindowManagerNames::propertyChanged);
    // A change of window manager is handled like a change of the names themselves, since the new
    // one may hold other names.
    connect(&events, &x11::X11SystemEvents::windowManagerChanged, names, &WindowManagerNames::propertyChanged);
    connect(&m_settings, &AppSettings::overviewLabelsNamedOnlyChanged, names, &WindowManagerNames::setNamedOnly);
    connect(&m_settings, &AppSettings::overviewLabelsChanged, names, &WindowManagerNames::setEnabled);
    // Set before the names are enabled, so that the first names written already respect the choice
    // of named desktops only.
    names->setNamedOnly(m_settings.overviewLabelsNamedOnly());
    names->setEnabled(m_settings.overviewLabels());
    names->putBackLeftNames();
}

void AppDelegate::startOverlays()
{
    x11::X11Platform &platform = m_live->platform;
    // A monitor of its own, apart from the one the hotkeys use. followPointerPreferences() can
    // stop it when both features are off without touching the hotkeys.
    m_overlayInput = std::make_unique<x11::RawInputMonitor>();
    m_windowCarrier = std::make_unique<x11::X11WindowCarrier>(*platform.windowServer);

    // Both controllers below work from this same set of services.
    const OverlayServices services{m_settings, m_state->catalog(), platform.displaySource, SwitchActions::of(*m_state)};
    m_hoverStrip = std::make_unique<HoverStripController>(services);
    m_hoverStrip->prepareWindow = &x11::prepareOverlayWindow;
    connect(m_overlayInput.get(), &InputMonitor::pointerMoved, m_hoverStrip.get(), &HoverStripController::trackPointer);
    connect(&platform.systemEvents, &SystemEvents::screenChanged, m_hoverStrip.get(),
            &HoverStripController::screensChanged);
    connect(&platform.displaySource, &x11::RandrDisplaySource::screensChanged, m_hoverStrip.get(),
            &HoverStripController::screensChanged);

    m_dragToMove = std::make_unique<DragToMoveController>(services, *m_windowCarrier);
    m_dragToMove->prepareWindow = &x11::prepareOverlayWindow;
    BoardController *board = m_board.get();
    // These three functions let a drag use the Board as its target: open it on a display, follow
    // the pointer over the tiles, and take the chosen tile while closing it.
    m_dragToMove->openBoardForDrag = [board](const QString &display) { board->openForWindowDrag(display); };
    m_dragToMove->updateBoardDropTarget = [board](QPointF at) { board->updateDropTarget(at); };
    m_dragToMove->takeBoardSelection = [board] { return board->takeSelectionAndClose(); };

    // Preferences announce a change before storing it: read them once stored.
    connect(&m_settings, &AppSettings::spaceHoverChanged, this, &AppDelegate::followPointerPreferences,
            Qt::QueuedConnection);
    connect(&m_settings, &AppSettings::dragToMoveChanged, this, &AppDelegate::followPointerPreferences,
            Qt::QueuedConnection);
    // Called directly the first time, as the stored values can already be read.
    followPointerPreferences();
}

// Brings the hover strip, drag to move and the shared monitor in line with the two preferences.
// With both off, the monitor stops. With either on, it runs, and drag to move starts only if its
// own preference is on.
void AppDelegate::followPointerPreferences()
{
    // The preference signals are queued, so a call can still arrive after terminate(); it must not
    // start the stopped parts again.
    if (m_terminated)
        return;
    const bool hover = m_settings.spaceHover();
    const bool drag = m_settings.dragToMove();
    if (!hover)
        m_hoverStrip->stop();
    // Stopped in every case and started again below if wanted, so start() never meets a controller
    // that is already running. A change of the hover preference restarts it too.
    m_dragToMove->stop();
    if (!hover && !drag) {
        m_overlayInput->setPointerWatching(false);
        m_overlayInput->stop();
        return;
    }
    m_overlayInput->setPointerWatching(true);
    // Without the monitor neither feature receives pointer events, so the function ends before
    // drag to move is started.
    if (!m_overlayInput->start()) {
        SystemLog::write(QStringLiteral("Vorlune: the pointer cannot be watched (no XInput2); "
                                        "the hover strip and drag to move are off"));
        return;
    }
    if (drag)
        m_dragToMove->start(*m_overlayInput);
}

// The tray is started before the Board, so this may run while m_board is still null; the text then
// speaks of the shortcut in general terms.
void AppDelegate::showMissingItemAlert()
{
    alerts->post({QStringLiteral("Vorlune is running, but no system tray is showing its icon"),
                  QStringLiteral("Vorlune's icon lives in the system tray of your panel, and none is running right now. "
                                 "Add a system tray (notification area) to your panel to see it. Vorlune still works: "
                                 "press ")
                      + (m_board ? m_board->boardShortcutDescription() : QStringLiteral("the Board's shortcut"))
                      + QStringLiteral(" to see your desktops.")},
                 nullptr);
}

// Does nothing if it is called before startBoard() has made the Board.
void AppDelegate::reopen()
{
    if (m_board)
        m_board->open();
}

// The saving shared by terminate() and endWithoutDisplay(). Without a state there is nothing to
// save, and m_ending stays unset.
void AppDelegate::saveWhatTheUserMade()
{
    if (!m_state)
        return;
    // Set before the first save, so a failure during the saves is sent as a desktop notification
    // and waiting alerts are no longer shown.
    m_ending = true;
    if (m_notes)
        m_notes->saveAll();
    [[maybe_unused]] const auto saved = m_state->store().saveNow();
    m_settings.sync();
}

// The orderly end; it does its work once. The user's data is saved first, then what is on screen
// goes, then the input parts, the children of automations and at last the tracking store. Past the
// first test m_state exists, and so do the child sessions, since startChildSessions() runs before
// startState().
void AppDelegate::terminate()
{
    if (m_terminated || !m_state)
        return;
    saveWhatTheUserMade();
    // Set before the parts are stopped, so a queued followPointerPreferences() leaves them
    // stopped.
    m_terminated = true;
    if (m_board)
        m_board->close();
    if (m_switchOverlay)
        m_switchOverlay->hideAll();
    // Gives the window manager its own desktop names back, which needs the X connection to be
    // still there.
    if (m_windowManagerNames)
        m_windowManagerNames->restore();
    // A start that was cut short leaves some parts null, so each is tested before it is stopped.
    const auto stop = [](const auto &part) {
        if (part)
            part->stop();
    };
    stop(m_dragToMove);
    stop(m_hoverStrip);
    stop(m_overlayInput);
    // Nothing an automation started outlives the program.
    m_childSessions->endAll(std::chrono::milliseconds(500));
    // The sampler is suspended before the store is closed, so what it still has to write finds the
    // database open.
    if (UsageSampler *sampler = m_state->sampler())
        [[maybe_unused]] const auto closed = sampler->suspend();
    // Its log and the log's index go with the last connection.
    if (TrackingStore *tracking = m_state->tracking())
        tracking->closeDatabase();
    // Each write above told of its failure; the last saves as the state ends repeat them.
    m_settings.sync();
    m_state->writeFailures().tell = nullptr;
}

// The end for when the display is gone. It saves, ends the children and closes tracking as
// terminate() does, but leaves out closing the Board, hiding the overlay and restoring the names,
// which all need the display.
void AppDelegate::endWithoutDisplay()
{
    // Comes before the test of m_terminated, so the user's data is saved again even if terminate()
    // has already run.
    saveWhatTheUserMade();
    if (m_terminated)
        return;
    m_terminated = true;
    // Tested and ended before m_state is looked at, because the children exist earlier in the
    // start than the state does.
    if (m_childSessions)
        m_childSessions->endAll(std::chrono::milliseconds(500));
    if (!m_state)
        return;
    if (UsageSampler *sampler = m_state->sampler())
        [[maybe_unused]] const auto closed = sampler->suspend();
    if (TrackingStore *tracking = m_state->tracking())
        tracking->closeDatabase();
    m_state->writeFailures().tell = nullptr;
}

// The last resort when an orderly end is not possible. It uses only the m_salvage pointers, each
// of which is null if the start did not get that far, and it touches no window or controller.
void AppDelegate::salvage()
{
    // First what must not outlive the program: a write may wait on the main thread's lock.
    if (ChildSessions *children = m_salvageChildren.load())
        children->endAll(std::chrono::milliseconds(500));
    // The notes as the editor made them after the user's last change, written as the
    // store writes every save: on a thread of its own.
    if (NotesStore *notes = m_salvageNotes.load())
        notes->writeKept();
    // Written whole as the orderly end writes it; the store writes on a thread of
    // its own as well, so a write from here is as safe.
    if (NameStore *names = m_salvageNames.load())
        [[maybe_unused]] const auto saved = names->saveNow();
    // Each operation of the tracking store waits for the one running: its log and the
    // log's index go with the last connection, as at every other end.
    if (UsageSampler *sampler = m_salvageSampler.load())
        [[maybe_unused]] const auto closed = sampler->closeWhileHeld();
    // Closed after the sampler, as at the other ends, so the sampler's last write comes before the
    // connection goes.
    if (TrackingStore *tracking = m_salvageTracking.load())
        tracking->closeDatabase();
}

} // namespace vorlune::app

#include "moc_AppDelegate.cpp"
