#pragma once

#include "Vorlune/state/BoardAppearance.h"
#include "Vorlune/state/BoardChord.h"
#include "Vorlune/state/DragModifier.h"
#include "Vorlune/state/TrayStyle.h"
#include "core/catalog/DisplayLinkMode.h"
#include "core/common/LaunchAtLogin.h"
#include "core/common/StoredFile.h"

#include <QObject>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace vorlune::app {

// Every preference, once: its getter, the rest of its setter's name, its type (as the
// getter returns it and the setter and change signal take it), its stored key, its
// default, and how a stored value is read back (the readings are in AppSettings.cpp).
// For a row X(name, Name, …) AppSettings has name(), setName(value), the signal
// nameChanged(value) and the key prefkey::name.
#define VORLUNE_PREFERENCES(X) \
    X(trayStyle,                     TrayStyle,                     vorlune::app::TrayStyle,               "menuBar.style",               TrayStyle::currentName,                RawValue)  \
    X(trayMaxWidth,                  TrayMaxWidth,                  double,                                "menuBar.maxWidth",            240,                                   Number)    \
    X(showAllDisplaysInTray,         ShowAllDisplaysInTray,         bool,                                  "menuBar.showAllDisplays",     false,                                 Boolean)   \
    X(hideDimmedSpaces,              HideDimmedSpaces,              bool,                                  "menuBar.hideDimmed",          true,                                  Flag)      \
    X(showColorsInTray,              ShowColorsInTray,              bool,                                  "menuBar.showColors",          true,                                  Flag)      \
    X(instantSwitching,              InstantSwitching,              bool,                                  "switching.instant",           true,                                  Flag)      \
    X(displayLinkMode,               DisplayLinkMode,               vorlune::DisplayLinkMode,              "displays.linkMode",           vorlune::DisplayLinkMode::independent, RawValue)  \
    X(restoreCursorAfterSwitch,      RestoreCursorAfterSwitch,      bool,                                  "switching.restoreCursor",     true,                                  Flag)      \
    X(gestureVelocity,               GestureVelocity,               double,                                "switching.gestureVelocity",   2000,                                  Number)    \
    X(hasCompletedOnboarding,        HasCompletedOnboarding,        bool,                                  "onboarding.completed",        false,                                 Boolean)   \
    X(speechLocaleID,                SpeechLocaleID,                const std::optional<QString> &,        "voice.locale",                std::nullopt,                          Text)      \
    X(hideBoardTips,                 HideBoardTips,                 bool,                                  "quickSwitcher.hideTips",      false,                                 Boolean)   \
    X(boardModifierTap,              BoardModifierTap,              bool,                                  "board.modifierTap",           false,                                 Flag)      \
    X(boardOverviewKey,              BoardOverviewKey,              bool,                                  "board.missionControlKey",     false,                                 Flag)      \
    X(boardChord,                    BoardChord,                    vorlune::app::BoardChord,              "board.chord",                 BoardChord::controlOption,             RawValue)  \
    X(boardNameSize,                 BoardNameSize,                 double,                                "board.nameSize",              18,                                    Number)    \
    X(boardTileWidth,                BoardTileWidth,                double,                                "board.tileWidth",             196,                                   Number)    \
    X(dragToMoveUsesBoard,           DragToMoveUsesBoard,           bool,                                  "dragToMove.usesBoard",        true,                                  Flag)      \
    X(boardAppIconSize,              BoardAppIconSize,              double,                                "board.appIconSize",           28,                                    Number)    \
    X(boardShowAppNames,             BoardShowAppNames,             bool,                                  "board.showAppNames",          true,                                  Flag)      \
    X(boardReorderInOverview,        BoardReorderInOverview,        bool,                                  "board.reorderMissionControl", true,                                  Flag)      \
    X(boardOnEveryDisplay,           BoardOnEveryDisplay,           bool,                                  "board.everyDisplay",          true,                                  Flag)      \
    X(boardPerDisplay,               BoardPerDisplay,               const vorlune::app::BoardPerDisplay &, "board.perDisplay",            BoardPerDisplay{},                     BoardJson) \
    X(windowPreviews,                WindowPreviews,                bool,                                  "grid.windowPreviews",         false,                                 Flag)      \
    X(trackTime,                     TrackTime,                     bool,                                  "tracking.enabled",            true,                                  Flag)      \
    X(idleThreshold,                 IdleThreshold,                 double,                                "tracking.idleThreshold",      300,                                   Number)    \
    X(showNotes,                     ShowNotes,                     bool,                                  "notes.enabled",               true,                                  Flag)      \
    X(overviewLabels,                OverviewLabels,                bool,                                  "missionControl.labels",       true,                                  Flag)      \
    X(overviewLabelFontSize,         OverviewLabelFontSize,         double,                                "missionControl.fontSize",     13,                                    Number)    \
    X(overviewLabelUsesColour,       OverviewLabelUsesColour,       bool,                                  "missionControl.useColour",    false,                                 Flag)      \
    X(overviewLabelOffset,           OverviewLabelOffset,           double,                                "missionControl.offset",       0,                                     Number)    \
    X(overviewLabelsNamedOnly,       OverviewLabelsNamedOnly,       bool,                                  "missionControl.namedOnly",    true,                                  Flag)      \
    X(spaceHover,                    SpaceHover,                    bool,                                  "spaceHover.enabled",          true,                                  Flag)      \
    X(spaceHoverBuiltInOnly,         SpaceHoverBuiltInOnly,         bool,                                  "spaceHover.builtInOnly",      false,                                 Boolean)   \
    X(switchOverlay,                 SwitchOverlay,                 bool,                                  "switchOverlay.enabled",       true,                                  Flag)      \
    X(switchOverlayDuration,         SwitchOverlayDuration,         double,                                "switchOverlay.duration",      1.0,                                   Number)    \
    X(dragToMove,                    DragToMove,                    bool,                                  "dragToMove.enabled",          true,                                  Flag)      \
    X(dragToMoveClickToPin,          DragToMoveClickToPin,          bool,                                  "dragToMove.clickToPin",       true,                                  Flag)      \
    X(dragToMoveModifier,            DragToMoveModifier,            vorlune::app::DragModifier,            "dragToMove.modifier",         DragModifier::option,                  RawValue)  \
    X(tourCompleted,                 TourCompleted,                 bool,                                  "tour.completed",              false,                                 Boolean)   \
    X(tourStep,                      TourStep,                      qint64,                                "tour.step",                   0,                                     Integer)

// The stored key of every preference.
namespace prefkey {
#define VORLUNE_PREFERENCE_KEY(name, Name, Type, key, fallback, reading) inline const QString name = QStringLiteral(key);
VORLUNE_PREFERENCES(VORLUNE_PREFERENCE_KEY)
#undef VORLUNE_PREFERENCE_KEY
} // namespace prefkey

#define VORLUNE_PREFERENCE_GETTER(name, Name, Type, key, fallback, reading) Type name() const { return m_##name; }
#define VORLUNE_PREFERENCE_SETTER(name, Name, Type, key, fallback, reading) void set##Name(Type value);
#define VORLUNE_PREFERENCE_SIGNAL(name, Name, Type, key, fallback, reading) void name##Changed(Type value);
#define VORLUNE_PREFERENCE_MEMBER(name, Name, Type, key, fallback, reading) std::remove_cvref_t<Type> m_##name = fallback;

// The application's preferences. Every key is read once, when the object is made;
// every assignment announces itself (objectWillChange, then the property's own
// signal with the new value, before it is stored) and is written at once. Values
// are neither clamped nor checked. One instance serves the application: shared().
class AppSettings : public QObject {
    Q_OBJECT
public:
    // The application's one instance, over defaultFilePath(); made on first use.
    static AppSettings &shared();
    // "$XDG_CONFIG_HOME/Vorlune/preferences.json".
    static QString defaultFilePath();

    // A separate instance over another file; tests use it to read a store afresh.
    // Launch at login is the autostart entry running this program.
    explicit AppSettings(const QString &filePath, QObject *parent = nullptr);
    AppSettings(const QString &filePath, std::unique_ptr<vorlune::LaunchAtLogin> launchAtLogin,
                QObject *parent = nullptr);
    ~AppSettings() override;

    // What was wrong with the file at start, for the user to be told: a damaged
    // one was set aside; one that cannot be used is left alone and this run's
    // changes are not saved there.
    const std::optional<vorlune::storedfile::Problem> &startupProblem() const { return m_problem; }

    VORLUNE_PREFERENCES(VORLUNE_PREFERENCE_GETTER)
    VORLUNE_PREFERENCES(VORLUNE_PREFERENCE_SETTER)

    // Per-display Board appearance.
    BoardAppearance globalBoardAppearance() const;
    // The display's own entry, else the global appearance.
    BoardAppearance boardAppearance(const std::optional<QString> &screen) const;
    void setBoardAppearance(const std::optional<QString> &screen, const BoardAppearance &appearance);
    void resetBoardAppearance(const QString &screen);
    void useBoardAppearanceForEveryDisplay(const std::optional<QString> &fromScreen);

    // Launch at login is not a stored preference: it is asked of the platform each time.
    // A change that fails is logged; either way it is announced.
    void setLaunchAtLogin(bool on);
    bool launchAtLogin() const;
    // "$XDG_CONFIG_HOME/autostart/vorlune.desktop".
    static QString autostartFilePath();
    // Launch at login becomes the autostart entry running `command`.
    void setLaunchCommand(QString command);

    // Other keys kept beside the preferences (shortcuts, status item, one-time
    // questions). Keys are plain texts; "/" and "\" are safe in them.
    QVariant value(const QString &key) const;
    bool contains(const QString &key) const;
    void setValue(const QString &key, const QVariant &value);
    void remove(const QString &key);
    // Writes pending changes to the file now. Changes are written soon after they
    // are made anyway; a failed write keeps them and is tried again at the next.
    void sync();

    // Keys older versions wrote that nothing reads; they go at start.
    static inline const QStringList leftoverKeys = {QStringLiteral("NSStatusItem Preferred Position Item-0")};
    // Told after each write of the file, and of the autostart entry: `reason` is empty
    // when it was written.
    std::function<void(const QString &path, const QString &reason)> onWritten;

signals:
    // Fires before any property changes, and after every launch-at-login change.
    void objectWillChange();
    VORLUNE_PREFERENCES(VORLUNE_PREFERENCE_SIGNAL)
    // A value set or removed through setValue()/remove().
    void valueChanged(const QString &key);

private:
    void forgetLeftovers();
    // Writes `stored` under `key`; nothing removes the key.
    void store(const QString &key, const std::optional<QVariant> &stored);
    // Writes the changes once the current event is handled, whatever their number.
    void syncSoon();

    QString m_filePath;
    bool m_syncQueued = false;
    bool m_writeFailed = false;
    std::unique_ptr<QTemporaryDir> m_scratch; // this run's own file, when the real one cannot be used
    std::unique_ptr<QSettings> m_store;
    std::unique_ptr<vorlune::LaunchAtLogin> m_launchAtLogin;
    std::optional<vorlune::storedfile::Problem> m_problem;

    VORLUNE_PREFERENCES(VORLUNE_PREFERENCE_MEMBER)
};

} // namespace vorlune::app

#undef VORLUNE_PREFERENCE_GETTER
#undef VORLUNE_PREFERENCE_SETTER
#undef VORLUNE_PREFERENCE_SIGNAL
#undef VORLUNE_PREFERENCE_MEMBER
