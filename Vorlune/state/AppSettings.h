#pragma once

#include "Vorlune/state/BoardAppearance.h"
#include "Vorlune/state/BoardChord.h"
#include "Vorlune/state/DragModifier.h"
#include "Vorlune/state/MenuBarStyle.h"
#include "core/catalog/DisplayLinkMode.h"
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

// The stored key of every preference.
namespace prefkey {
inline const QString menuBarStyle = QStringLiteral("menuBar.style");
inline const QString menuBarMaxWidth = QStringLiteral("menuBar.maxWidth");
inline const QString showAllDisplaysInMenuBar = QStringLiteral("menuBar.showAllDisplays");
inline const QString hideDimmedSpaces = QStringLiteral("menuBar.hideDimmed");
inline const QString showColorsInMenuBar = QStringLiteral("menuBar.showColors");
inline const QString instantSwitching = QStringLiteral("switching.instant");
inline const QString displayLinkMode = QStringLiteral("displays.linkMode");
inline const QString restoreCursorAfterSwitch = QStringLiteral("switching.restoreCursor");
inline const QString gestureVelocity = QStringLiteral("switching.gestureVelocity");
inline const QString hasCompletedOnboarding = QStringLiteral("onboarding.completed");
inline const QString speechLocaleID = QStringLiteral("voice.locale");
inline const QString hideQuickSwitcherTips = QStringLiteral("quickSwitcher.hideTips");
inline const QString boardModifierTap = QStringLiteral("board.modifierTap");
inline const QString boardMissionControlKey = QStringLiteral("board.missionControlKey");
inline const QString boardChord = QStringLiteral("board.chord");
inline const QString boardNameSize = QStringLiteral("board.nameSize");
inline const QString boardTileWidth = QStringLiteral("board.tileWidth");
inline const QString dragToMoveUsesBoard = QStringLiteral("dragToMove.usesBoard");
inline const QString boardAppIconSize = QStringLiteral("board.appIconSize");
inline const QString boardShowAppNames = QStringLiteral("board.showAppNames");
inline const QString boardReorderMissionControl = QStringLiteral("board.reorderMissionControl");
inline const QString boardOnEveryDisplay = QStringLiteral("board.everyDisplay");
inline const QString boardPerDisplay = QStringLiteral("board.perDisplay");
inline const QString windowPreviews = QStringLiteral("grid.windowPreviews");
inline const QString trackTime = QStringLiteral("tracking.enabled");
inline const QString idleThreshold = QStringLiteral("tracking.idleThreshold");
inline const QString showNotes = QStringLiteral("notes.enabled");
inline const QString missionControlLabels = QStringLiteral("missionControl.labels");
inline const QString missionControlLabelFontSize = QStringLiteral("missionControl.fontSize");
inline const QString missionControlLabelUsesColour = QStringLiteral("missionControl.useColour");
inline const QString missionControlLabelOffset = QStringLiteral("missionControl.offset");
inline const QString missionControlLabelsNamedOnly = QStringLiteral("missionControl.namedOnly");
inline const QString spaceHover = QStringLiteral("spaceHover.enabled");
inline const QString spaceHoverBuiltInOnly = QStringLiteral("spaceHover.builtInOnly");
inline const QString switchOverlay = QStringLiteral("switchOverlay.enabled");
inline const QString switchOverlayDuration = QStringLiteral("switchOverlay.duration");
inline const QString dragToMove = QStringLiteral("dragToMove.enabled");
inline const QString dragToMoveClickToPin = QStringLiteral("dragToMove.clickToPin");
inline const QString dragToMoveModifier = QStringLiteral("dragToMove.modifier");
inline const QString crashReports = QStringLiteral("privacy.crashReports");
inline const QString tourCompleted = QStringLiteral("tour.completed");
inline const QString tourStep = QStringLiteral("tour.step");
} // namespace prefkey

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
    explicit AppSettings(const QString &filePath, QObject *parent = nullptr);

    // What was wrong with the file at start, for the user to be told: a damaged
    // one was set aside; one that cannot be used is left alone and this run's
    // changes are not saved there.
    const std::optional<vorlune::storedfile::Problem> &startupProblem() const { return m_problem; }
    ~AppSettings() override;

    MenuBarStyle menuBarStyle() const { return m_menuBarStyle; }
    double menuBarMaxWidth() const { return m_menuBarMaxWidth; }
    bool showAllDisplaysInMenuBar() const { return m_showAllDisplaysInMenuBar; }
    bool hideDimmedSpaces() const { return m_hideDimmedSpaces; }
    bool showColorsInMenuBar() const { return m_showColorsInMenuBar; }
    bool instantSwitching() const { return m_instantSwitching; }
    vorlune::DisplayLinkMode displayLinkMode() const { return m_displayLinkMode; }
    bool restoreCursorAfterSwitch() const { return m_restoreCursorAfterSwitch; }
    double gestureVelocity() const { return m_gestureVelocity; }
    bool hasCompletedOnboarding() const { return m_hasCompletedOnboarding; }
    const std::optional<QString> &speechLocaleID() const { return m_speechLocaleID; }
    bool hideQuickSwitcherTips() const { return m_hideQuickSwitcherTips; }
    bool boardModifierTap() const { return m_boardModifierTap; }
    bool boardMissionControlKey() const { return m_boardMissionControlKey; }
    BoardChord boardChord() const { return m_boardChord; }
    double boardNameSize() const { return m_boardNameSize; }
    double boardTileWidth() const { return m_boardTileWidth; }
    bool dragToMoveUsesBoard() const { return m_dragToMoveUsesBoard; }
    double boardAppIconSize() const { return m_boardAppIconSize; }
    bool boardShowAppNames() const { return m_boardShowAppNames; }
    bool boardReorderMissionControl() const { return m_boardReorderMissionControl; }
    bool boardOnEveryDisplay() const { return m_boardOnEveryDisplay; }
    const BoardPerDisplay &boardPerDisplay() const { return m_boardPerDisplay; }
    bool windowPreviews() const { return m_windowPreviews; }
    bool trackTime() const { return m_trackTime; }
    double idleThreshold() const { return m_idleThreshold; }
    bool showNotes() const { return m_showNotes; }
    bool missionControlLabels() const { return m_missionControlLabels; }
    double missionControlLabelFontSize() const { return m_missionControlLabelFontSize; }
    bool missionControlLabelUsesColour() const { return m_missionControlLabelUsesColour; }
    double missionControlLabelOffset() const { return m_missionControlLabelOffset; }
    bool missionControlLabelsNamedOnly() const { return m_missionControlLabelsNamedOnly; }
    bool spaceHover() const { return m_spaceHover; }
    bool spaceHoverBuiltInOnly() const { return m_spaceHoverBuiltInOnly; }
    bool switchOverlay() const { return m_switchOverlay; }
    double switchOverlayDuration() const { return m_switchOverlayDuration; }
    bool dragToMove() const { return m_dragToMove; }
    bool dragToMoveClickToPin() const { return m_dragToMoveClickToPin; }
    DragModifier dragToMoveModifier() const { return m_dragToMoveModifier; }
    bool crashReports() const { return m_crashReports; }
    bool tourCompleted() const { return m_tourCompleted; }
    qint64 tourStep() const { return m_tourStep; }

    void setMenuBarStyle(MenuBarStyle value);
    void setMenuBarMaxWidth(double value);
    void setShowAllDisplaysInMenuBar(bool value);
    void setHideDimmedSpaces(bool value);
    void setShowColorsInMenuBar(bool value);
    void setInstantSwitching(bool value);
    void setDisplayLinkMode(vorlune::DisplayLinkMode value);
    void setRestoreCursorAfterSwitch(bool value);
    void setGestureVelocity(double value);
    void setHasCompletedOnboarding(bool value);
    void setSpeechLocaleID(const std::optional<QString> &value);
    void setHideQuickSwitcherTips(bool value);
    void setBoardModifierTap(bool value);
    void setBoardMissionControlKey(bool value);
    void setBoardChord(BoardChord value);
    void setBoardNameSize(double value);
    void setBoardTileWidth(double value);
    void setDragToMoveUsesBoard(bool value);
    void setBoardAppIconSize(double value);
    void setBoardShowAppNames(bool value);
    void setBoardReorderMissionControl(bool value);
    void setBoardOnEveryDisplay(bool value);
    void setBoardPerDisplay(const BoardPerDisplay &value);
    void setWindowPreviews(bool value);
    void setTrackTime(bool value);
    void setIdleThreshold(double value);
    void setShowNotes(bool value);
    void setMissionControlLabels(bool value);
    void setMissionControlLabelFontSize(double value);
    void setMissionControlLabelUsesColour(bool value);
    void setMissionControlLabelOffset(double value);
    void setMissionControlLabelsNamedOnly(bool value);
    void setSpaceHover(bool value);
    void setSpaceHoverBuiltInOnly(bool value);
    void setSwitchOverlay(bool value);
    void setSwitchOverlayDuration(double value);
    void setDragToMove(bool value);
    void setDragToMoveClickToPin(bool value);
    void setDragToMoveModifier(DragModifier value);
    void setCrashReports(bool value);
    void setTourCompleted(bool value);
    void setTourStep(qint64 value);

    // Per-display Board appearance.
    BoardAppearance globalBoardAppearance() const;
    // The display's own entry, else the global appearance.
    BoardAppearance boardAppearance(const std::optional<QString> &screen) const;
    void setBoardAppearance(const std::optional<QString> &screen, const BoardAppearance &appearance);
    void resetBoardAppearance(const QString &screen);
    void useBoardAppearanceForEveryDisplay(const std::optional<QString> &fromScreen);

    // Launch at login is an XDG autostart entry, not a stored preference.
    void setLaunchAtLogin(bool on);
    bool launchAtLogin() const;
    // "$XDG_CONFIG_HOME/autostart/vorlune.desktop", read afresh on every call.
    static QString autostartFilePath();
    // The command the autostart entry runs; the running program by default.
    void setLaunchCommand(QString command) { m_launchCommand = std::move(command); }

    // Other keys kept beside the preferences (shortcuts, status item, one-time
    // questions). Keys are plain texts; "/" and "\" are safe in them.
    QVariant value(const QString &key) const;
    bool contains(const QString &key) const;
    void setValue(const QString &key, const QVariant &value);
    void remove(const QString &key);
    // Writes pending changes to the file now.
    void sync();

signals:
    // Fires before any property changes, and after every launch-at-login change.
    void objectWillChange();
    void menuBarStyleChanged(vorlune::app::MenuBarStyle value);
    void menuBarMaxWidthChanged(double value);
    void showAllDisplaysInMenuBarChanged(bool value);
    void hideDimmedSpacesChanged(bool value);
    void showColorsInMenuBarChanged(bool value);
    void instantSwitchingChanged(bool value);
    void displayLinkModeChanged(vorlune::DisplayLinkMode value);
    void restoreCursorAfterSwitchChanged(bool value);
    void gestureVelocityChanged(double value);
    void hasCompletedOnboardingChanged(bool value);
    void speechLocaleIDChanged(const std::optional<QString> &value);
    void hideQuickSwitcherTipsChanged(bool value);
    void boardModifierTapChanged(bool value);
    void boardMissionControlKeyChanged(bool value);
    void boardChordChanged(vorlune::app::BoardChord value);
    void boardNameSizeChanged(double value);
    void boardTileWidthChanged(double value);
    void dragToMoveUsesBoardChanged(bool value);
    void boardAppIconSizeChanged(double value);
    void boardShowAppNamesChanged(bool value);
    void boardReorderMissionControlChanged(bool value);
    void boardOnEveryDisplayChanged(bool value);
    void boardPerDisplayChanged(const vorlune::app::BoardPerDisplay &value);
    void windowPreviewsChanged(bool value);
    void trackTimeChanged(bool value);
    void idleThresholdChanged(double value);
    void showNotesChanged(bool value);
    void missionControlLabelsChanged(bool value);
    void missionControlLabelFontSizeChanged(double value);
    void missionControlLabelUsesColourChanged(bool value);
    void missionControlLabelOffsetChanged(double value);
    void missionControlLabelsNamedOnlyChanged(bool value);
    void spaceHoverChanged(bool value);
    void spaceHoverBuiltInOnlyChanged(bool value);
    void switchOverlayChanged(bool value);
    void switchOverlayDurationChanged(double value);
    void dragToMoveChanged(bool value);
    void dragToMoveClickToPinChanged(bool value);
    void dragToMoveModifierChanged(vorlune::app::DragModifier value);
    void crashReportsChanged(bool value);
    void tourCompletedChanged(bool value);
    void tourStepChanged(qint64 value);
    // A value set or removed through setValue()/remove().
    void valueChanged(const QString &key);

private:
    std::optional<QString> readString(const QString &key) const;
    bool readObjectFlag(const QString &key, bool fallback) const;
    double readObjectNumber(const QString &key, double fallback) const;
    bool readBoolean(const QString &key) const;
    qint64 readInteger(const QString &key) const;
    BoardPerDisplay readBoardPerDisplay(const QString &key) const;
    void writeValue(const QString &key, const QVariant &value);
    void writeOptionalText(const QString &key, const std::optional<QString> &value);
    void writeBoardPerDisplay();
    // Observers hear of the change before and as it happens; then the preference
    // is kept and stored under `key` as `stored`.
    template <typename T>
    void publish(T &member, std::type_identity_t<T> value, void (AppSettings::*changed)(T), const QString &key,
                 const QVariant &stored)
    {
        emit objectWillChange();
        emit(this->*changed)(value);
        member = value;
        writeValue(key, stored);
    }

    std::unique_ptr<QTemporaryDir> m_scratch; // this run's own file, when the real one cannot be used
    std::unique_ptr<QSettings> m_store;
    QString m_launchCommand;
    std::optional<vorlune::storedfile::Problem> m_problem;

    MenuBarStyle m_menuBarStyle = MenuBarStyle::currentName;
    double m_menuBarMaxWidth = 240;
    bool m_showAllDisplaysInMenuBar = false;
    bool m_hideDimmedSpaces = true;
    bool m_showColorsInMenuBar = true;
    bool m_instantSwitching = true;
    vorlune::DisplayLinkMode m_displayLinkMode = vorlune::DisplayLinkMode::independent;
    bool m_restoreCursorAfterSwitch = true;
    double m_gestureVelocity = 2000;
    bool m_hasCompletedOnboarding = false;
    std::optional<QString> m_speechLocaleID = std::nullopt;
    bool m_hideQuickSwitcherTips = false;
    bool m_boardModifierTap = false;
    bool m_boardMissionControlKey = false;
    BoardChord m_boardChord = BoardChord::controlOption;
    double m_boardNameSize = 18;
    double m_boardTileWidth = 196;
    bool m_dragToMoveUsesBoard = true;
    double m_boardAppIconSize = 28;
    bool m_boardShowAppNames = true;
    bool m_boardReorderMissionControl = true;
    bool m_boardOnEveryDisplay = true;
    BoardPerDisplay m_boardPerDisplay = BoardPerDisplay{};
    bool m_windowPreviews = false;
    bool m_trackTime = true;
    double m_idleThreshold = 300;
    bool m_showNotes = true;
    bool m_missionControlLabels = true;
    double m_missionControlLabelFontSize = 13;
    bool m_missionControlLabelUsesColour = false;
    double m_missionControlLabelOffset = 0;
    bool m_missionControlLabelsNamedOnly = true;
    bool m_spaceHover = true;
    bool m_spaceHoverBuiltInOnly = false;
    bool m_switchOverlay = true;
    double m_switchOverlayDuration = 1.0;
    bool m_dragToMove = true;
    bool m_dragToMoveClickToPin = true;
    DragModifier m_dragToMoveModifier = DragModifier::option;
    bool m_crashReports = false;
    bool m_tourCompleted = false;
    qint64 m_tourStep = 0;
};

} // namespace vorlune::app
