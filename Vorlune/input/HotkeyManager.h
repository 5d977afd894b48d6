#pragma once

#include "core/common/Clock.h"
#include "Vorlune/state/BoardChord.h"
#include "Vorlune/state/SwitchActions.h"
#include "Vorlune/input/ModifierTapMonitor.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace vorlune {
class DesktopCatalog;
class InputMonitor;
}

namespace vorlune::app {

class AppSettings;
class GlobalShortcuts;

// Every way of reaching the Board and the desktops from the keyboard: the five
// fixed global shortcuts, one shortcut per named desktop, the Board modifier tap
// and the desktop-overview key. A second Board trigger in quick succession jumps
// back instead. Main thread only.
class HotkeyManager : public QObject {
    Q_OBJECT
public:
    using ShowToast = std::function<void(const QString &text, double seconds)>;

    // The overlays' tap on the desktop-overview key.
    class OverviewKeyTap {
    public:
        virtual ~OverviewKeyTap() = default;
        // Needs the Accessibility capability; without it no tap is made.
        virtual void start() = 0;
        virtual void stop() = 0;
        virtual bool hasEventTap() const = 0;
    };

    struct Services {
        AppSettings &settings;
        DesktopCatalog &catalog;
        GlobalShortcuts &shortcuts;
        SwitchActions switches;
    };

    // `input` feeds the modifier tap and is started and stopped with it; none: no tap.
    HotkeyManager(Services services, InputMonitor *input, std::shared_ptr<Clock> clock = nullptr,
                  QObject *parent = nullptr);
    ~HotkeyManager() override;

    // Once, after the hooks below are set. The first tap configuration and the
    // second desktop sync arrive on the event loop after this returns.
    void start();
    void accessibilityGranted();
    // The action of the Board shortcut, the modifier tap and the desktop-overview key.
    void boardShortcutPressed();
    void syncDesktopShortcuts();
    void configureModifierTap(BoardChord chord, bool enabled);
    void configureOverviewKeyTap(bool enabled);

    static ModifierChord modifierChord(BoardChord chord);
    // Fn never reaches X11: a chord that needs it can be chosen but never fires.
    static bool chordCanFire(BoardChord chord);

    // ---- hooks set by the application; unset means the part does not exist ----
    // The Board, present when the first three are set; without it a Board trigger
    // still counts towards a jump back.
    std::function<void()> openBoard;
    std::function<void()> closeBoard;
    std::function<bool()> isBoardVisible;
    std::function<void()> onClosedByHotkey;
    std::function<void()> onVoiceListen;
    std::function<void()> onNotesToggleDock;
    std::function<void()> onNotesShow;
    std::function<std::unique_ptr<OverviewKeyTap>(std::function<void()> action)> makeOverviewKeyTap;
    // None: Toast::show.
    ShowToast showToast;

    static constexpr double doublePressWindow = 0.35;

    const QSet<QString> &registeredDesktopKeys() const { return m_registeredDesktopKeys; }
    const std::optional<double> &lastBoardShortcutPress() const { return m_lastBoardShortcutPress; }
    ModifierTapMonitor *modifierTap() const { return m_modifierTap.get(); }
    OverviewKeyTap *overviewKeyTap() const { return m_overviewKeyTap.get(); }

private:
    bool hasBoard() const { return openBoard && closeBoard && isBoardVisible; }
    void jumpBack();
    void desktopShortcutPressed(const QString &key);
    void toast(const QString &text) const;

    AppSettings &m_settings;
    DesktopCatalog &m_catalog;
    GlobalShortcuts &m_shortcuts;
    SwitchActions m_switches;
    InputMonitor *m_input;
    std::shared_ptr<Clock> m_clock;
    bool m_started = false;
    QSet<QString> m_registeredDesktopKeys;
    std::optional<double> m_lastBoardShortcutPress;
    std::unique_ptr<ModifierTapMonitor> m_modifierTap;
    std::unique_ptr<OverviewKeyTap> m_overviewKeyTap;
};

} // namespace vorlune::app
