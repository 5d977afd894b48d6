#pragma once

#include "Vorlune/widgets/PermissionRow.h"
#include "Vorlune/widgets/SettingsSection.h"
#include "Vorlune/widgets/SettingsPane.h"
#include "Vorlune/state/BoardChord.h"
#include "Vorlune/state/DragModifier.h"

#include <QString>
#include <QWidget>

class QComboBox;
class QLabel;

namespace vorlune {
class Permissions;
}

namespace vorlune::app {

class AppSettings;
class GlobalShortcuts;
class PermissionRow;
class SettingsSection;
class ShortcutRecorder;
class ToggleSwitch;

// "Alt": the key's name, as the picker lists it.
QString dragModifierRowText(DragModifier key);
// "Press Alt once to keep it open, instead of holding".
QString pinSwitchLabel(DragModifier key);

// How the user moves between desktops: how a switch happens, the shortcuts and
// chord that open the Board, the notch strip and carrying windows by dragging.
// Every control is bound to its preference both ways; rows that do not apply are
// left out, never disabled.
class SwitchingPane : public SettingsPane {
    Q_OBJECT
public:
    // Why the desktop-overview key cannot open the Board; none while it works or is off.
    using OverviewKeyProblem = std::function<std::optional<QString>()>;

    // Without `shortcuts` the three shortcut rows are left out; without
    // `permissions` Accessibility counts as missing. The owner calls scheduleSync()
    // when the overview key's problem changes.
    SwitchingPane(AppSettings &settings, OverviewKeyProblem overviewKeyProblem, GlobalShortcuts *shortcuts,
                  Permissions *permissions, QWidget *parent = nullptr);

    ToggleSwitch *instantSwitching() const { return m_instant; }
    ToggleSwitch *restoreCursor() const { return m_restoreCursor; }
    ToggleSwitch *boardModifierTap() const { return m_modifierTap; }
    QComboBox *boardChord() const { return m_chord; }
    QWidget *boardChordRow() const { return m_chordRow; }
    ToggleSwitch *boardOverviewKey() const { return m_overviewKeyTap; }
    ToggleSwitch *spaceHover() const { return m_spaceHover; }
    ToggleSwitch *spaceHoverBuiltInOnly() const { return m_builtInOnly; }
    ToggleSwitch *dragToMove() const { return m_dragToMove; }
    QComboBox *dragToMoveModifier() const { return m_modifier; }
    QWidget *dragToMoveModifierRow() const { return m_modifierRow; }
    ToggleSwitch *dragToMoveUsesBoard() const { return m_usesBoard; }
    QWidget *dragToMoveUsesBoardRow() const { return m_usesBoardRow; }
    ToggleSwitch *dragToMoveClickToPin() const { return m_clickToPin; }
    // Absent while drag to move is off or Accessibility is granted.
    PermissionRow *accessibilityRow() const { return m_accessibility; }
    ShortcutRecorder *voiceListenRecorder() const { return m_voiceRecorder; }
    ShortcutRecorder *boardRecorder() const { return m_boardRecorder; }
    ShortcutRecorder *jumpBackRecorder() const { return m_jumpBackRecorder; }

    void sync() override;

private:
    OverviewKeyProblem m_overviewKeyProblem;
    GlobalShortcuts *m_shortcuts;
    Permissions *m_permissions;

    ToggleSwitch *m_instant = nullptr;
    ToggleSwitch *m_restoreCursor = nullptr;
    ToggleSwitch *m_modifierTap = nullptr;
    QComboBox *m_chord = nullptr;
    QWidget *m_chordRow = nullptr;
    QLabel *m_chordNote = nullptr;
    ToggleSwitch *m_overviewKeyTap = nullptr;
    QLabel *m_overviewKeyNote = nullptr;
    ToggleSwitch *m_spaceHover = nullptr;
    ToggleSwitch *m_builtInOnly = nullptr;
    QWidget *m_builtInOnlyRow = nullptr;
    ToggleSwitch *m_dragToMove = nullptr;
    QComboBox *m_modifier = nullptr;
    QWidget *m_modifierRow = nullptr;
    ToggleSwitch *m_usesBoard = nullptr;
    QWidget *m_usesBoardRow = nullptr;
    ToggleSwitch *m_clickToPin = nullptr;
    PermissionRow *m_accessibility = nullptr;
    ShortcutRecorder *m_voiceRecorder = nullptr;
    ShortcutRecorder *m_boardRecorder = nullptr;
    ShortcutRecorder *m_jumpBackRecorder = nullptr;
    QList<SettingsSection *> m_sections;
    SettingsSection *m_dragSection = nullptr;
};

} // namespace vorlune::app
