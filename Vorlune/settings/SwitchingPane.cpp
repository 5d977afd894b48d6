/*
 * Builds the form of desktop-switching preferences and keeps its controls in step with what is
 * stored. The constructor creates the rows once and hands each toggle and picker the AppSettings
 * setter it writes through. sync() goes the other way: it reads the preferences back into the
 * controls and shows or hides the rows that depend on them. A change to a stored shortcut asks for
 * a later sync() through scheduleSync(). Because the constructor ends with sync(), every control
 * that sync() uses without a null test must exist by then; only the recorders and the permission
 * row may be null.
 */
#include "Vorlune/settings/SwitchingPane.h"

#include "Vorlune/state/AppSettings.h"
#include "Vorlune/widgets/SettingRow.h"
#include "Vorlune/widgets/PermissionRow.h"
#include "Vorlune/widgets/SettingsForm.h"
#include "Vorlune/widgets/SecondaryLabel.h"
#include "Vorlune/widgets/SettingsPane.h"
#include "Vorlune/input/OverviewKey.h"
#include "Vorlune/state/ShortcutNames.h"
#include "Vorlune/input/ShortcutRecorder.h"
#include "Vorlune/widgets/ToggleSwitch.h"
#include "core/spaces/Permissions.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vorlune::app {

// Passed to boundPicker as the function that turns a key into its entry text. pinSwitchLabel calls
// dragModifierName directly, so a change made here alters the picker's entries but not that
// sentence.
QString dragModifierRowText(DragModifier key)
{
    return dragModifierName(key);
}

// The text depends on the chosen key, so the toggle is created without a label and sync() sets the
// result of this function on every run.
QString pinSwitchLabel(DragModifier key)
{
    return QStringLiteral("Press ") + dragModifierName(key)
        + QStringLiteral(" once to keep it open, instead of holding");
}

// The two pointers are kept as given and may be null, so each use tests them first. The callback
// is called by sync() without a test and so has to hold a function: calling an empty std::function
// throws std::bad_function_call, and the first call already comes from this constructor.
SwitchingPane::SwitchingPane(AppSettings &settings, OverviewKeyProblem overviewKeyProblem, GlobalShortcuts *shortcuts,
                             Permissions *permissions, QWidget *parent)
    : SettingsPane(settings, parent)
    , m_overviewKeyProblem(std::move(overviewKeyProblem))
    , m_shortcuts(shortcuts)
    , m_permissions(permissions)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *form = new SettingsForm(this);
    outer->addWidget(form);

    SettingsSection *how = form->addSection(QStringLiteral("How a switch happens"));
    // addToggle is given the section and places the toggle itself. Only the writing half is passed
    // here, as a pointer to the setter; a new toggle also needs its showChecked line in sync() to
    // follow the stored value.
    m_instant = addToggle(*how, m_settings, QStringLiteral("Instant switching"), &AppSettings::setInstantSwitching,
                          QStringLiteral("Asks the window manager for the desktop directly, one step at a "
                                         "time, and checks that it arrived. If it is off, or if it fails, Vorlune "
                                         "switches by bringing forward a small window of its own on that desktop."));
    m_restoreCursor = addToggle(*how, m_settings, QStringLiteral("Return the pointer afterwards"),
                                &AppSettings::setRestoreCursorAfterSwitch,
                                QStringLiteral("Instant switching acts on the display under the pointer, so Vorlune "
                                               "moves the pointer to the target display for a moment and puts it "
                                               "back."));

    SettingsSection *keys = form->addSection(QStringLiteral("Shortcuts"));
    // Without shortcuts no recorder is made and its pointer stays null, which sync() allows for.
    // recorderRow hands the new recorder back through its last argument.
    if (m_shortcuts) {
        keys->addRow(new SettingRow(QStringLiteral("Press, say a desktop name, and Vorlune switches there. Press "
                                                   "again or Escape to cancel."),
                                    recorderRow(*m_shortcuts, QStringLiteral("Listen for a desktop name"), ShortcutName::voiceListen,
                                                m_voiceRecorder)));
    }
    m_modifierTap = addToggle(*keys, m_settings, QStringLiteral("Open the Board by tapping a chord"),
                              &AppSettings::setBoardModifierTap,
                              QStringLiteral("Every desktop on one screen. Tap the two keys together, with nothing "
                                             "else, and release. Twice quickly jumps back to the previous desktop. "
                                             "Window tiling tools often use Ctrl + Alt and Alt + Super with a key, "
                                             "which cancels the tap, so only a bare press opens the Board. Alt + "
                                             "Shift can fire while typing symbols."));
    // Each entry carries the chord's raw value as its data, and sync() finds the stored chord by
    // that value. The two raw-value functions therefore have to undo each other, or a choice would
    // be stored as a different chord from the one shown.
    m_chord = boundPicker(m_settings, offeredBoardChords(), boardChordLabel, boardChordRawValue, boardChordFromRaw,
                          &AppSettings::setBoardChord);
    m_chordNote = secondaryLabel(QStringLiteral("The Fn key never reaches Linux programs, so this chord cannot fire. "
                                                "Choose another one."));
    // The picker and its note share one widget, kept as m_chordRow, so hiding that widget takes
    // both away when the tap is off.
    auto *chordColumn = new QWidget;
    auto *chordLayout = new QVBoxLayout(chordColumn);
    chordLayout->setContentsMargins(0, 0, 0, 0);
    chordLayout->setSpacing(3);
    chordLayout->addWidget(pickerRow(QStringLiteral("Chord"), m_chord));
    chordLayout->addWidget(m_chordNote);
    m_chordRow = chordColumn;
    keys->addRow(m_chordRow);
    // boundToggle only makes the toggle and leaves placing it to the caller. That is needed here
    // because the toggle sits inside a SettingRow, which shares a column with the note about the
    // key.
    m_overviewKeyTap = boundToggle(m_settings, QStringLiteral("Use the ") + OverviewKey::name() + QStringLiteral(" for the Board"),
                                   &AppSettings::setBoardOverviewKey);
    // Starts empty because the reason can change while the pane is open; sync() asks for it and
    // fills it in.
    m_overviewKeyNote = secondaryLabel(QString());
    auto *overviewColumn = new QWidget;
    auto *overviewLayout = new QVBoxLayout(overviewColumn);
    overviewLayout->setContentsMargins(0, 0, 0, 0);
    overviewLayout->setSpacing(3);
    overviewLayout->addWidget(new SettingRow(
        QStringLiteral("The overview key that some keyboards have opens the Board instead of the desktop overview. "
                       "Shift, Control, Alt or Super with it are left alone."),
        m_overviewKeyTap));
    overviewLayout->addWidget(m_overviewKeyNote);
    keys->addRow(overviewColumn);
    // Tested a second time rather than joined to the block above, so that these recorders come
    // after the chord and overview key rows in the same section.
    if (m_shortcuts) {
        keys->addRow(new SettingRow(QStringLiteral("A key shortcut for the Board as well, for keyboards or habits "
                                                   "where the tap does not suit."),
                                    recorderRow(*m_shortcuts, QStringLiteral("Board"), ShortcutName::quickSwitcher, m_boardRecorder)));
        keys->addRow(recorderRow(*m_shortcuts, QStringLiteral("Jump Back"), ShortcutName::jumpBack, m_jumpBackRecorder));
    }

    SettingsSection *hover = form->addSection(QStringLiteral("Hover the top of the screen"));
    m_spaceHover = addToggle(*hover, m_settings, QStringLiteral("Reveal the desktop strip by hovering the top of the screen"),
                             &AppSettings::setSpaceHover,
                             QStringLiteral("Rest the pointer on the small strip at the top centre of a screen. "
                                            "Click a desktop to switch."));
    m_builtInOnly = boundToggle(m_settings, QStringLiteral("Built-in display only"), &AppSettings::setSpaceHoverBuiltInOnly);
    // Kept as a member because sync() hides the whole row, explanation included, while hovering is
    // off.
    m_builtInOnlyRow = new SettingRow(QStringLiteral("Only a laptop's own screen reacts."), m_builtInOnly);
    hover->addRow(m_builtInOnlyRow);

    // Kept as a member because sync() adds the permission row to this section after construction.
    m_dragSection = form->addSection(QStringLiteral("Drag to move"));
    m_dragToMove = addToggle(*m_dragSection, m_settings, QStringLiteral("Move a window to another desktop while dragging it"),
                             &AppSettings::setDragToMove,
                             QStringLiteral("Drag a window by its title bar, hold the key, and the Board (or a row "
                                            "of desktops) appears. Release over a desktop and the window goes there."));
    m_modifier = boundPicker(m_settings, allDragModifiers(), dragModifierRowText, dragModifierRawValue, dragModifierFromRaw,
                             &AppSettings::setDragToMoveModifier);
    m_modifierRow = pickerRow(QStringLiteral("Key to hold"), m_modifier);
    m_dragSection->addRow(m_modifierRow);
    m_usesBoard = boundToggle(m_settings, QStringLiteral("Drop the window on the Board"), &AppSettings::setDragToMoveUsesBoard);
    m_usesBoardRow = new SettingRow(QStringLiteral("On: the Board opens over the screen and the window lands on the "
                                                   "tile you release it over. Off: a one-row strip at the top, chosen "
                                                   "by sliding sideways."),
                                    m_usesBoard);
    m_dragSection->addRow(m_usesBoardRow);
    // Created with an empty label; until sync() runs the toggle has no text.
    m_clickToPin = boundToggle(m_settings, QString(), &AppSettings::setDragToMoveClickToPin);
    // Added without a SettingRow around it, so the toggle is itself the row that sync() shows and
    // hides.
    m_dragSection->addRow(m_clickToPin);

    SettingsSection *note = form->addSection();
    note->addRow(secondaryLabel(QStringLiteral("Per-desktop shortcuts are set in Desktops, next to each name. "
                                               "A combination another program already holds, such as one of the "
                                               "window manager's own keys, is shown as unavailable with the reason.")));
    // sync() updates the separators of the sections in this list. A section whose rows can be
    // hidden has to be in it, or its separators would not follow the rows.
    m_sections = {how, keys, hover, m_dragSection, note};
    form->finish();

    // A shortcut stored by another window redraws the pane too.
    connect(&m_settings, &AppSettings::valueChanged, this, [this](const QString &key) {
        // The dot belongs to the prefix: a key such as "shortcut.x" matches, while "shortcuts"
        // does not. scheduleSync() is used instead of a direct call to sync().
        if (key.startsWith(QStringLiteral("shortcut.")))
            scheduleSync();
    });
    // Beyond the stored values, this first run sets the pin toggle's label and hides the rows that
    // do not apply, which nothing above has done.
    sync();
}

// Keeps no record of the last run and reads every preference afresh, so it can be called any
// number of times. Row visibility is settled before the separators are updated at the end.
void SwitchingPane::sync()
{
    showChecked(*m_instant, m_settings.instantSwitching());
    showChecked(*m_restoreCursor, m_settings.restoreCursorAfterSwitch());

    const bool tap = m_settings.boardModifierTap();
    showChecked(*m_modifierTap, tap);
    // findData gives -1 when no entry carries the stored chord, and setCurrentIndex(-1) leaves the
    // box without a selection instead of showing a chord that is not stored.
    m_chord->setCurrentIndex(m_chord->findData(boardChordRawValue(m_settings.boardChord())));
    // The note lies inside m_chordRow, so with the tap off it stays out of sight whatever is set
    // here.
    m_chordNote->setVisible(!canFire(m_settings.boardChord()));
    m_chordRow->setVisible(tap);
    showChecked(*m_overviewKeyTap, m_settings.boardOverviewKey());
    // Asked once, so the note's text and its visibility come from the same answer.
    const std::optional<QString> keyProblem = m_overviewKeyProblem();
    m_overviewKeyNote->setText(keyProblem ? QStringLiteral("Unavailable: ") + *keyProblem : QString());
    // Both conditions count: a problem is not shown while the user has the overview key switched
    // off. With the switch on and a problem "X", the note reads "Unavailable: X".
    m_overviewKeyNote->setVisible(m_settings.boardOverviewKey() && keyProblem.has_value());
    for (ShortcutRecorder *recorder : {m_voiceRecorder, m_boardRecorder, m_jumpBackRecorder}) {
        if (recorder)
            recorder->sync();
    }

    showChecked(*m_spaceHover, m_settings.spaceHover());
    showChecked(*m_builtInOnly, m_settings.spaceHoverBuiltInOnly());
    m_builtInOnlyRow->setVisible(m_settings.spaceHover());

    const bool drag = m_settings.dragToMove();
    showChecked(*m_dragToMove, drag);
    m_modifier->setCurrentIndex(m_modifier->findData(dragModifierRawValue(m_settings.dragToMoveModifier())));
    showChecked(*m_usesBoard, m_settings.dragToMoveUsesBoard());
    m_clickToPin->setText(pinSwitchLabel(m_settings.dragToMoveModifier()));
    showChecked(*m_clickToPin, m_settings.dragToMoveClickToPin());
    // The cast gives the list one element type. A braced list of QWidget and ToggleSwitch pointers
    // has no common type to deduce, so the loop would not compile without it.
    for (QWidget *row : {m_modifierRow, m_usesBoardRow, static_cast<QWidget *>(m_clickToPin)})
        row->setVisible(drag);

    const bool granted = m_permissions && m_permissions->accessibilityStatus() == PermissionStatus::granted;
    const bool wantRow = drag && !granted;
    // Acts only when the wish and the present state differ. If the row is wanted and already
    // there, neither branch runs, so repeated syncs do not add a second row.
    if (wantRow && !m_accessibility) {
        // What is missing is part of the X server, with nothing to open: the row offers no button.
        m_accessibility = new PermissionRow(QStringLiteral("XTest and XInput2"), false,
                                            QStringLiteral("Drag to move and instant switching need these extensions "
                                                           "of the X server."),
                                            QString(), {});
        m_dragSection->addRow(m_accessibility);
    } else if (!wantRow && m_accessibility) {
        // deleteLater() leaves the object alive until the event loop runs again, so it is hidden
        // first to leave the view at once. Clearing the pointer lets a later sync() make a new
        // row.
        m_accessibility->hide();
        m_accessibility->deleteLater();
        m_accessibility = nullptr;
    }
    for (SettingsSection *section : m_sections)
        section->updateSeparators();
}

} // namespace vorlune::app

#include "moc_SwitchingPane.cpp"
