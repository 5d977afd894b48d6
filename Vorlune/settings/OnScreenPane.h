#pragma once

#include "Vorlune/widgets/DesktopPreview.h"
#include "Vorlune/widgets/SettingsSection.h"
#include "Vorlune/widgets/SliderRow.h"
#include "Vorlune/widgets/SettingsPane.h"
#include "Vorlune/state/BoardAppearance.h"
#include "core/catalog/Desktop.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

class QComboBox;
class QLabel;
class QPushButton;

namespace vorlune {
class DesktopCatalog;
class NotesStore;
}

namespace vorlune::app {

class DesktopTileCard;
class SettingsRouter;
class SettingsSection;
class ShortcutRecorder;
struct BoardSizeRow;
struct SettingsServices;

// How many of the keys with a note belong to no desktop present now. A desktop's own
// Space key counts as present while the desktop is linked under another key.
int orphanedNoteCount(const QStringList &keysWithNotes, const QList<Desktop> &desktops);
// "3 notes belong to desktops that are not present right now. They are kept."
QString orphanedNotesText(int count);

// A screen the Board can open on, by its display UUID and name.
struct BoardScreenChoice {
    QString uuid;
    QString name;

    bool operator==(const BoardScreenChoice &) const = default;
};

// What the program puts on screen: the tray icon's title, the Board's look and
// behaviour (for every display, or for one), the name card after a switch and the
// notes. Owns no preference; the only state is the display the Board values are
// edited for.
class OnScreenPane : public SettingsPane {
    Q_OBJECT
public:
    // `screens` lists the connected screens with a UUID, in the system's order.
    // The router chooses the Desktops pane for the icons and colours.
    OnScreenPane(AppSettings &settings, DesktopCatalog &catalog, NotesStore &notes, const SettingsServices &services,
                 SettingsRouter &router, std::function<QList<BoardScreenChoice>()> screens, QWidget *parent = nullptr);

    void sync() override;

    QComboBox *trayStyle() const { return m_style; }
    SliderRow *maxWidth() const { return m_maxWidth; }
    ToggleSwitch *switchOverlay() const { return m_switchOverlay; }
    SliderRow *overlayDuration() const { return m_duration; }
    ToggleSwitch *windowManagerNames() const { return m_labels; }
    ToggleSwitch *windowManagerNamesNamedOnly() const { return m_labelsNamedOnly; }
    ToggleSwitch *showNotes() const { return m_showNotes; }
    ShortcutRecorder *notesShowRecorder() const { return m_notesShow; }
    ShortcutRecorder *notesDockRecorder() const { return m_notesDock; }
    // Absent while no note belongs to a desktop that is away.
    QLabel *orphanedNotesLine() const { return m_orphans; }

    // The Board section.
    DesktopTileCard *tilePreview() const { return m_preview; }
    QComboBox *appliesTo() const { return m_appliesTo; }
    QWidget *appliesToRow() const { return m_appliesToRow; }
    QPushButton *backToDefault() const { return m_backToDefault; }
    SliderRow *tileSize() const { return m_tileSize; }
    SliderRow *nameSize() const { return m_nameSize; }
    SliderRow *appIconSize() const { return m_appIconSize; }
    ToggleSwitch *appNames() const { return m_appNames; }
    ToggleSwitch *windowPreviews() const { return m_windowPreviews; }
    // Why pictures cannot be had; shown only while previews are on and they cannot.
    QLabel *picturesProblem() const { return m_picturesProblem; }
    ToggleSwitch *everyDisplay() const { return m_everyDisplay; }
    ToggleSwitch *reorderDesktops() const { return m_reorder; }
    ToggleSwitch *hideTips() const { return m_hideTips; }
    // The display whose Board values are edited; none for the default values.
    std::optional<QString> selectedScreen() const;

private:
    void buildTraySection();
    void buildBoardSection();
    void buildNameCardSection();
    void buildWindowManagerNamesSection();
    void buildNotesSection();
    void syncBoard();
    void setBoardField(const std::function<void(BoardAppearance &)> &change);
    // A slider of one Board value of the edited display, its value shown whole with `unit`.
    SliderRow *boardSlider(const BoardSizeRow &row);
    BoardAppearance editedAppearance() const;
    // Running applications with icons, at most four, read once per pane.
    const QList<AppBadge> &sampleApps();

    DesktopCatalog &m_catalog;
    NotesStore &m_notes;
    const SettingsServices &m_services;
    SettingsRouter &m_router;
    std::function<QList<BoardScreenChoice>()> m_screens;
    QString m_appliesToUuid;

    QList<SettingsSection *> m_sections;
    QComboBox *m_style = nullptr;
    ToggleSwitch *m_colours = nullptr;
    ToggleSwitch *m_allDisplays = nullptr;
    ToggleSwitch *m_hideDimmed = nullptr;
    SliderRow *m_maxWidth = nullptr;

    DesktopTileCard *m_preview = nullptr;
    std::optional<QList<AppBadge>> m_sampleApps;
    QComboBox *m_appliesTo = nullptr;
    QWidget *m_appliesToRow = nullptr;
    QPushButton *m_backToDefault = nullptr;
    SliderRow *m_tileSize = nullptr;
    SliderRow *m_nameSize = nullptr;
    SliderRow *m_appIconSize = nullptr;
    ToggleSwitch *m_appNames = nullptr;
    ToggleSwitch *m_windowPreviews = nullptr;
    QLabel *m_picturesProblem = nullptr;
    ToggleSwitch *m_everyDisplay = nullptr;
    ToggleSwitch *m_reorder = nullptr;
    ToggleSwitch *m_hideTips = nullptr;

    ToggleSwitch *m_switchOverlay = nullptr;
    SliderRow *m_duration = nullptr;
    ToggleSwitch *m_labels = nullptr;
    ToggleSwitch *m_labelsNamedOnly = nullptr;
    QWidget *m_labelsNamedOnlyRow = nullptr;

    SettingsSection *m_notesSection = nullptr;
    ToggleSwitch *m_showNotes = nullptr;
    QWidget *m_notesShowRow = nullptr;
    QWidget *m_notesDockRow = nullptr;
    ShortcutRecorder *m_notesShow = nullptr;
    ShortcutRecorder *m_notesDock = nullptr;
    QLabel *m_orphans = nullptr;
};

} // namespace vorlune::app
