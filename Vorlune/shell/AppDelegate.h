#pragma once

#include "Vorlune/widgets/Alerts.h"
#include "Vorlune/widgets/CompositorCheck.h"

#include <QList>
#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QSystemTrayIcon;

namespace vorlune {
class ChildSessions;
class NameStore;
class NotesStore;
class TrackingStore;
class UsageSampler;
class DecoderPool;
class DesktopNamesProperty;
class KeyGrabber;
class InputMonitor;
class WindowCarrier;
class WindowManagerNames;
}

namespace vorlune::x11 {
class FramePlacementWatch;
class X11Overview;
class X11SelectionReader;
}

namespace vorlune::app {

class DesktopLinker;
class AppSettings;
class AppState;
class GlobalShortcuts;
class HotkeyManager;
class LiveEnvironment;
class TrayController;
class PasteGuard;
class PopupKeeper;
class BoardDesktopOperations;
class DragToMoveController;
class HoverStripController;
class NotesController;
class BoardController;
class SettingsHost;
class SwitchOverlayController;
class TourController;
class UpdateController;
class VoiceController;
class WelcomeWindow;

// Builds the application state and every controller in a fixed order at launch,
// answers a reopen, and saves what must be saved when the application ends.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    explicit AppDelegate(AppSettings &settings, QObject *parent = nullptr);
    ~AppDelegate() override;

    void launch();
    void reopen();
    // Saves what the user made (the notes' text not yet written, the names, the
    // preferences), then gives the window manager its names back and ends what the
    // run started.
    void terminate();
    // The first step of terminate(), on its own so that the end of a run saves
    // before anything that may wait on the X server; again at any time.
    void saveWhatTheUserMade();
    // The X server is gone or does not answer: saves what the user made and ends
    // the children and the time tracking, never asking the X server anything.
    void endWithoutDisplay();
    // What can be done off the main thread while it is held: the end of the children
    // and the names' write. Safe on any thread, at any point of launch().
    void salvage();

    AppState *state() const { return m_state.get(); }
    TrayController *tray() const { return m_tray.get(); }
    GlobalShortcuts *shortcuts() const { return m_shortcuts.get(); }
    NotesController *notes() const { return m_notes.get(); }
    HotkeyManager *hotkeys() const { return m_hotkeys.get(); }
    BoardController *board() const { return m_board.get(); }
    TourController *tour() const { return m_tour.get(); }
    // Built on its first showing.
    WelcomeWindow *welcome() const { return m_welcome.get(); }
    // Opens the welcome window, building it the first time.
    void showWelcome();

    // The one start-up line of the system log.
    QString startupLine() const;

    // The warnings of the start-up, the tray, the Board and the settings; a test
    // puts a fake in before launch().
    std::shared_ptr<Alerts> alerts = std::make_shared<LiveAlerts>();

    static inline const QString askedAccessibilityKey = QStringLiteral("permissions.askedAccessibility");

    // What the user is told when a stored file could not be written: the file and why.
    static Alert writeFailureAlert(const QString &path, const QString &reason);

private:
    void showMissingItemAlert();
    // One alert per stored file that could not be used as it was.
    void tellStoredFileProblems();
    // Shows the first alert, and the next each time the user closes one.
    void tellInTurn(QList<Alert> pending);
    // On screen and on standard error; told once per file until it is written again.
    void tellWriteFailure(const QString &path, const QString &reason);
    // The steps of launch(), one per feature, in the order they run.
    void startPasting();
    void startChildSessions();
    void startState();
    void startInput();
    void startTray(std::unique_ptr<QSystemTrayIcon> trayItem);
    void startBoard();
    void startHotkeysAndVoice();
    void startNotes();
    void startSettingsWindow();
    void startSwitchOverlay();
    void startWindowManagerNames();
    void startOverlays();
    void startTourAndWelcome();
    void watchAudioInput();
    void startAccessibilityGrant();
    void followPointerPreferences();

    AppSettings &m_settings;
    // The sessions of every child an automation starts; they outlive the state that starts them.
    std::unique_ptr<ChildSessions> m_childSessions;
    // Why the runtime folder could not hold the children's records, told once the program shows.
    std::optional<Alert> m_childRecordsAlert;
    // The desktop overview the Board drove last, while it lives; read by the
    // platform's session state, so it goes after the platform.
    std::weak_ptr<x11::X11Overview> m_overview;
    std::unique_ptr<LiveEnvironment> m_live;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<KeyGrabber> m_keyGrabber;
    std::unique_ptr<InputMonitor> m_inputMonitor;
    std::unique_ptr<GlobalShortcuts> m_shortcuts;
    std::unique_ptr<UpdateController> m_updates;
    std::unique_ptr<PopupKeeper> m_popupKeeper;
    // Every paste into a text field asks the owner of the clipboard through the reader.
    std::unique_ptr<x11::X11SelectionReader> m_selectionReader;
    std::unique_ptr<PasteGuard> m_pasteGuard;
    std::unique_ptr<x11::FramePlacementWatch> m_framePlacement;
    std::unique_ptr<TrayController> m_tray;
    std::unique_ptr<BoardDesktopOperations> m_boardOperations;
    std::unique_ptr<DesktopLinker> m_settingsLinker;
    // The settings window and what it reaches; its Desktops pane links through m_settingsLinker.
    std::unique_ptr<SettingsHost> m_settingsHost;
    std::unique_ptr<BoardController> m_board;
    std::unique_ptr<HotkeyManager> m_hotkeys;
    // The decoders of spoken commands; they outlive the voice controller that uses them.
    std::unique_ptr<DecoderPool> m_speechDecoders;
    std::unique_ptr<VoiceController> m_voice;
    std::unique_ptr<NotesController> m_notes;
    std::unique_ptr<SwitchOverlayController> m_switchOverlay;
    // Whether a compositor runs, asked at each showing of the name card, the voice
    // panel and the tour card; the last answer is theirs to paint by.
    CompositorCheck m_compositor;
    std::unique_ptr<TourController> m_tour;
    std::unique_ptr<WelcomeWindow> m_welcome;
    std::unique_ptr<DesktopNamesProperty> m_desktopNames;
    std::unique_ptr<WindowManagerNames> m_windowManagerNames;
    // The overlays watch the pointer through an input monitor of their own, so
    // that the modifier tap can stop its monitor without stopping them.
    std::unique_ptr<InputMonitor> m_overlayInput;
    std::unique_ptr<WindowCarrier> m_windowCarrier;
    std::unique_ptr<HoverStripController> m_hoverStrip;
    std::unique_ptr<DragToMoveController> m_dragToMove;
    // For salvage(), from another thread: set once each is built.
    std::atomic<ChildSessions *> m_salvageChildren = nullptr;
    std::atomic<NameStore *> m_salvageNames = nullptr;
    std::atomic<NotesStore *> m_salvageNotes = nullptr;
    std::atomic<UsageSampler *> m_salvageSampler = nullptr;
    std::atomic<TrackingStore *> m_salvageTracking = nullptr;
    // The run is ending: a write that fails now is told as a desktop notification.
    bool m_ending = false;
    bool m_terminated = false;
};

} // namespace vorlune::app
