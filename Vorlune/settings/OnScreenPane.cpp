/*
 * Builds the settings page for what appears on screen: the tray icon, the Board, the card shown on
 * a switch, names in the window manager, and notes. The constructor creates one form section at a
 * time, listens for shortcut and display changes, and then calls sync(), which copies the stored
 * values into the controls and shows or hides dependent rows. Board sizes are different from the
 * other settings: they belong to the display chosen in the page or to the default, so their edits
 * go through setBoardField(). syncBoard() also redraws a sample tile from the same values.
 */
#include "Vorlune/settings/OnScreenPane.h"

#include "Vorlune/state/ApplicationLookup.h"
#include "Vorlune/state/ShortcutNames.h"
#include "Vorlune/widgets/DesktopTileCard.h"
#include "Vorlune/widgets/SettingRow.h"
#include "Vorlune/widgets/SettingsForm.h"
#include "Vorlune/widgets/SecondaryLabel.h"
#include "Vorlune/widgets/SliderRow.h"
#include "Vorlune/widgets/SettingsPane.h"
#include "Vorlune/settings/SettingsRouter.h"
#include "Vorlune/settings/SettingsWindow.h"
#include "Vorlune/state/AppSettings.h"
#include "Vorlune/state/BoardPreferenceRows.h"
#include "Vorlune/widgets/Palette.h"
#include "Vorlune/input/ShortcutRecorder.h"
#include "Vorlune/widgets/ToggleSwitch.h"
#include "core/catalog/DesktopCatalog.h"
#include "core/spaces/EwmhSupport.h"
#include "Vorlune/widgets/Theme.h"
#include "core/spaces/Permissions.h"
#include "core/spaces/ServerWindowSource.h"
#include "core/spaces/WindowPictureSource.h"
#include "core/tracking/NotesStore.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <cmath>

namespace vorlune::app {

namespace {

QString styleRowText(TrayStyle style)
{
    switch (style) {
    case TrayStyle::currentName: return QStringLiteral("Current desktop name");
    case TrayStyle::indicators: return QStringLiteral("All desktops (indicators)");
    case TrayStyle::nameLetters: return QStringLiteral("Number and letters (1: DEV)");
    case TrayStyle::iconOnly: return QStringLiteral("Icon only");
    }
    // Reached only by a value that is none of the enumerators; the row then has no text.
    return {};
}

// One decimal is kept, so 2 reads "2.0 s". A value that is infinite or not a number shows a dash
// instead.
QString secondsText(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("\u2014");
    return QString::number(value, 'f', 1) + QStringLiteral(" s");
}

const QString defaultAppliesToText = QStringLiteral("Default (new displays)");

// Three overlapping window shapes, each lower and more opaque than the one before:
// what a tile's picture looks like with window previews on.
QImage sampleWindowShapes()
{
    QImage image(176, 110, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Three shapes 90 wide, with neighbours overlapping by 30, span 210, which is wider than the
    // 176 pixel image. Centred, they start at -17, 43 and 103, so the outer two are each cut off
    // by 17 pixels at the image's edge.
    const double width = 3 * 90 - 2 * 30;
    for (int i = 0; i < 3; ++i) {
        QColor colour = Theme::primaryText;
        // The opacity rises from 0.18 through 0.26 to 0.34 while the top edge moves from 25
        // through 31 to 37.
        colour.setAlphaF(float(0.18 + 0.08 * i));
        painter.setBrush(colour);
        painter.drawRoundedRect(QRectF((176 - width) / 2 + i * 60, 25 + 6 * i, 90, 60), 4, 4);
    }
    return image;
}

// The sample tile sits on the Board's own dark ground, so it reads as it does there.
class BoardSampleBackdrop : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::boardBackdrop());
        painter.drawRoundedRect(QRectF(rect()), Theme::panelRadius, Theme::panelRadius);
    }
};

} // namespace

// A note counts as present when its key matches either the key or the spaceKey of any desktop.
// With notes under a, b and c, and one desktop whose key is a and spaceKey is b, only c is
// counted.
int orphanedNoteCount(const QStringList &keysWithNotes, const QList<Desktop> &desktops)
{
    QSet<QString> present;
    for (const Desktop &desktop : desktops) {
        present.insert(desktop.key);
        present.insert(desktop.spaceKey);
    }
    int count = 0;
    for (const QString &key : keysWithNotes) {
        if (!present.contains(key))
            ++count;
    }
    return count;
}

// Number and verb change together: 1 gives "1 note belongs" and 2 gives "2 notes belong".
QString orphanedNotesText(int count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" note belongs") : QStringLiteral(" notes belong"))
        + QStringLiteral(" to desktops that are not present right now. They are kept.");
}

OnScreenPane::OnScreenPane(AppSettings &settings, DesktopCatalog &catalog, NotesStore &notes,
                           const SettingsServices &services, SettingsRouter &router,
                           std::function<QList<BoardScreenChoice>()> screens, QWidget *parent)
    : SettingsPane(settings, parent)
    , m_catalog(catalog)
    , m_notes(notes)
    , m_services(services)
    , m_router(router)
    , m_screens(std::move(screens))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 4, 0, 0);
    auto *form = new SettingsForm(this);
    outer->addWidget(form);

    // The section is appended before its build function runs, because the tray, Board, name card
    // and window manager functions each fill m_sections.last(). Moving an append away from its
    // call would put the rows under the wrong title.
    m_sections.append(form->addSection(QStringLiteral("Tray icon")));
    buildTraySection();
    m_sections.append(form->addSection(QStringLiteral("The Board")));
    buildBoardSection();
    m_sections.append(form->addSection(QStringLiteral("The name of the desktop you land on")));
    buildNameCardSection();
    m_sections.append(form->addSection(QStringLiteral("Names in the window manager")));
    buildWindowManagerNamesSection();
    // This section has a member of its own, which buildNotesSection() uses, but it must also be in
    // the list so that sync() updates its separators.
    m_notesSection = form->addSection(QStringLiteral("Notes"));
    m_sections.append(m_notesSection);
    buildNotesSection();
    form->finish();

    // A shortcut stored from another window shows here too.
    connect(&m_settings, &AppSettings::valueChanged, this, [this](const QString &key) {
        if (key.startsWith(QStringLiteral("shortcut.")))
            scheduleSync();
    });
    // A desktop that comes back stops counting as away.
    connect(&m_catalog, &DesktopCatalog::displaysChanged, this, [this] { scheduleSync(); });
    // Has to come after every section is built, since sync() uses most of the controls without
    // checking for null.
    sync();
}

void OnScreenPane::buildTraySection()
{
    SettingsSection *section = m_sections.last();
    // The entries carry the raw form of each style as their data, and sync() finds the current
    // entry by that same raw form. Both sides must keep using trayStyleRawValue.
    m_style = boundPicker(m_settings, allTrayStyles(), styleRowText, trayStyleRawValue, trayStyleFromRaw,
                          &AppSettings::setTrayStyle);
    section->addRow(pickerRow(QStringLiteral("Show"), m_style));
    m_colours = boundToggle(m_settings, QStringLiteral("Use desktop colours"), &AppSettings::setShowColorsInTray);
    section->addRow(m_colours);
    m_allDisplays = addToggle(*section, m_settings, QStringLiteral("Show every display's desktops"),
                              &AppSettings::setShowAllDisplaysInTray,
                              QStringLiteral("Off: the icon shows the display the pointer is on. On: every display's "
                                             "group, separated by a bar. Indicators style only."));
    m_hideDimmed = boundToggle(m_settings, QStringLiteral("Hide dimmed desktops from indicators"), &AppSettings::setHideDimmedSpaces);
    section->addRow(m_hideDimmed);
    m_maxWidth = boundSlider(m_settings, QStringLiteral("Maximum width"), 80, 600, 10,
                             [](double v) { return wholeValueText(v, QStringLiteral("pt")); }, 52,
                             &AppSettings::setTrayMaxWidth);
    section->addRow(new SettingRow(QStringLiteral("When the indicators do not fit, Vorlune shows a window centred on "
                                                  "the current desktop with markers on each side."),
                                   m_maxWidth));
}

void OnScreenPane::buildBoardSection()
{
    SettingsSection *section = m_sections.last();
    auto *previewRow = new QWidget;
    auto *previewLayout = new QHBoxLayout(previewRow);
    previewLayout->setContentsMargins(0, 8, 0, 8);
    auto *backdrop = new BoardSampleBackdrop(previewRow);
    auto *backdropLayout = new QHBoxLayout(backdrop);
    backdropLayout->setContentsMargins(16, 16, 16, 16);
    m_preview = new DesktopTileCard(backdrop);
    // The sample is a real tile, so it is made to ignore the mouse and cannot be clicked or
    // dragged like one on the Board.
    m_preview->setAttribute(Qt::WA_TransparentForMouseEvents);
    backdropLayout->addWidget(m_preview);
    previewLayout->addStretch(1);
    previewLayout->addWidget(backdrop);
    previewLayout->addStretch(1);
    section->addRow(previewRow);

    m_appliesTo = new QComboBox;
    connect(m_appliesTo, &QComboBox::activated, this, [this](int index) {
        // An empty id stands for the default values. Choosing a display changes no setting, so
        // nothing else would refresh the sliders and the sample: sync() is called directly.
        m_appliesToUuid = m_appliesTo->itemData(index).toString();
        sync();
    });
    m_backToDefault = new QPushButton(QStringLiteral("Back to default"));
    connect(m_backToDefault, &QPushButton::clicked, this, [this] {
        // With the default chosen there is no display to reset, and the click does nothing.
        if (const auto screen = selectedScreen())
            m_settings.resetBoardAppearance(*screen);
    });
    auto *applies = new QWidget;
    auto *appliesLayout = new QHBoxLayout(applies);
    appliesLayout->setContentsMargins(0, 0, 0, 0);
    auto *appliesLabel = new QLabel(QStringLiteral("Applies to"), applies);
    appliesLabel->setBuddy(m_appliesTo);
    appliesLayout->addWidget(appliesLabel);
    appliesLayout->addStretch(1);
    appliesLayout->addWidget(m_appliesTo);
    appliesLayout->addWidget(m_backToDefault);
    m_appliesToRow = new SettingRow(QStringLiteral("Each display can have its own tile size; the Board reads the "
                                                   "values for the screen it opens on. Displays without their own "
                                                   "values use the default."),
                                    applies);
    section->addRow(m_appliesToRow);

    // The rows the Board's gear popover shows too, declared once.
    QList<SliderRow *> sizes;
    // Each row's help text decides its wrapping: a slider without help is added bare, one with
    // help sits inside a SettingRow.
    for (const BoardSizeRow &row : boardSizeRows()) {
        SliderRow *slider = boardSlider(row);
        sizes << slider;
        section->addRow(row.help.isEmpty() ? static_cast<QWidget *>(slider) : new SettingRow(row.help, slider));
    }
    // The order of boardSizeRows() matters: tile width, name size, then app icon size, as
    // syncBoard() fills them. A row inserted before these would put values into the wrong sliders,
    // and a missing one would leave a null pointer that syncBoard() then uses.
    m_tileSize = sizes.value(0);
    m_nameSize = sizes.value(1);
    m_appIconSize = sizes.value(2);
    // This switch is part of the appearance stored per display, so it goes through setBoardField()
    // and not through a plain setter like the switches below.
    m_appNames = toggle(BoardSwitchRows::appNames().label,
                        [this](bool on) { setBoardField([on](BoardAppearance &a) { a.showAppNames = on; }); });
    section->addRow(m_appNames);

    m_everyDisplay = addToggle(*section, m_settings, BoardSwitchRows::everyDisplay().label, &AppSettings::setBoardOnEveryDisplay,
                               BoardSwitchRows::everyDisplay().help);
    m_reorder = addToggle(*section, m_settings, BoardSwitchRows::reorderDesktops().label,
                          &AppSettings::setBoardReorderInOverview, BoardSwitchRows::reorderDesktops().help);
    auto *icons = new QPushButton(QStringLiteral("Desktop icons and colours\u2026"));
    // Only moves the settings to the tab where desktops are edited; nothing is stored here.
    connect(icons, &QPushButton::clicked, this, [this] { m_router.setTab(SettingsTab::desktops); });
    auto *iconsRow = new QWidget;
    auto *iconsLayout = new QHBoxLayout(iconsRow);
    iconsLayout->setContentsMargins(0, 0, 0, 0);
    iconsLayout->addWidget(icons);
    iconsLayout->addStretch(1);
    section->addRow(new SettingRow(QStringLiteral("Each desktop's icon and colour are set next to its name."), iconsRow));
    m_windowPreviews = addToggle(*section, m_settings, BoardSwitchRows::windowPreviews().label, &AppSettings::setWindowPreviews,
                                 BoardSwitchRows::windowPreviews().help);
    // Created with its final text; syncBoard() decides whether it is seen.
    m_picturesProblem = secondaryLabel(WindowPictureSource::noCompositeText);
    m_picturesProblem->setWordWrap(true);
    section->addRow(m_picturesProblem);
    m_hideTips = boundToggle(m_settings, QStringLiteral("Hide the Board's keyboard tips"), &AppSettings::setHideBoardTips);
    section->addRow(m_hideTips);
}

void OnScreenPane::buildNameCardSection()
{
    SettingsSection *section = m_sections.last();
    m_switchOverlay = addToggle(*section, m_settings, QStringLiteral("Show the name on screen when I switch"),
                                &AppSettings::setSwitchOverlay,
                                QStringLiteral("A card with the name and icon appears in the middle of the screen "
                                               "you land on, then fades. It follows every switch, including the "
                                               "window manager's own keys and pagers, not only Vorlune's own."));
    // The range runs from 0.4 to 3.0 seconds in steps of 0.1, which is why secondsText() needs its
    // one decimal.
    m_duration = boundSlider(m_settings, QStringLiteral("Stays for"), 0.4, 3.0, 0.1, secondsText, 46,
                             &AppSettings::setSwitchOverlayDuration);
    section->addRow(m_duration);
}

void OnScreenPane::buildWindowManagerNamesSection()
{
    SettingsSection *section = m_sections.last();
    m_labels = addToggle(*section, m_settings, QStringLiteral("Show desktop names in the window manager"),
                         &AppSettings::setOverviewLabels,
                         QStringLiteral("Panels, pagers and the window manager's own desktop switcher show Vorlune's "
                                        "names. Off, or when Vorlune quits, they show the window manager's names "
                                        "again."));
    m_labelsNamedOnly = boundToggle(m_settings, QStringLiteral("Only name desktops I have named"),
                                    &AppSettings::setOverviewLabelsNamedOnly);
    // The row is kept as a member, not just its toggle, so that sync() can hide the switch
    // together with its explanation while names in the window manager are off.
    m_labelsNamedOnlyRow = new SettingRow(QStringLiteral("The others keep the window manager's name there, and Vorlune "
                                                         "shows them as \"Desktop\" and their number. Off, Vorlune "
                                                         "shows the window manager's name too, and names a desktop "
                                                         "it has no name for \"Desktop\" and its number."),
                                          m_labelsNamedOnly);
    section->addRow(m_labelsNamedOnlyRow);
}

void OnScreenPane::buildNotesSection()
{
    SettingsSection *section = m_notesSection;
    m_showNotes = addToggle(*section, m_settings, QStringLiteral("Show notes for the current desktop"), &AppSettings::setShowNotes,
                            QStringLiteral("Each desktop gets its own floating note with checklists."));
    // Without the shortcuts service there are no recorder rows, which is why sync() tests the rows
    // and recorders before using them.
    if (m_services.shortcuts) {
        m_notesShowRow = recorderRow(*m_services.shortcuts, QStringLiteral("Show or hide the note"),
                                     ShortcutName::notesShow, m_notesShow);
        section->addRow(m_notesShowRow);
        m_notesDockRow = recorderRow(*m_services.shortcuts, QStringLiteral("Dock or undock the note"),
                                     ShortcutName::notesToggleDock, m_notesDock);
        section->addRow(m_notesDockRow);
    }
    m_orphans = secondaryLabel(QString());
    // The label starts empty; sync() gives it text and shows it only while some notes have no
    // present desktop.
    section->setFooter(m_orphans);
}

// Collects up to four running applications for the sample tile, one entry per application. The
// result of the first call is kept, even when it is empty, so that later calls, which come with
// every sync(), do not walk the window list again.
const QList<AppBadge> &OnScreenPane::sampleApps()
{
    if (m_sampleApps)
        return *m_sampleApps;
    QList<AppBadge> apps;
    // Without window manager support the list stays empty and the tile is drawn without icons.
    if (EwmhSupport *api = m_services.ewmh) {
        ServerWindowSource source(*api);
        ApplicationLookup lookup;
        QSet<QString> seen;
        const qint32 own = qint32(QCoreApplication::applicationPid());
        for (const DesktopWindow &window : source.windows()) {
            // Windows that name no process are told apart by their owner's name.
            const QString owner = window.ownerPid ? QString::number(window.ownerPid) : u'/' + window.ownerName;
            // Skips Vorlune's own windows and further windows of an application already handled.
            if (window.ownerPid == own || seen.contains(owner))
                continue;
            // Marked before the icon is looked up, so an application without an icon is not looked
            // up again for each of its windows.
            seen.insert(owner);
            WindowPictureSource *pictures = m_services.windowPictures;
            // The picture service is optional. Without it the lookup has only the owner's name to
            // go by.
            const auto said = pictures ? pictures->application(window.id) : std::nullopt;
            const ApplicationLookup::Application app = lookup.application(said, window.ownerName);
            // An application without an icon is left out of the sample.
            if (app.icon.isNull())
                continue;
            apps.append(AppBadge{window.ownerPid, app.name.isEmpty() ? QStringLiteral("App") : app.name, app.icon});
            if (apps.size() == 4)
                break;
        }
    }
    m_sampleApps = apps;
    return *m_sampleApps;
}

// No value means the default appearance is being edited; otherwise it is the id of the chosen
// display. Reading, storing and resetting Board values all ask here, so they agree on the target.
std::optional<QString> OnScreenPane::selectedScreen() const
{
    if (m_appliesToUuid.isEmpty())
        return std::nullopt;
    return m_appliesToUuid;
}

BoardAppearance OnScreenPane::editedAppearance() const
{
    return m_settings.boardAppearance(selectedScreen());
}

// The row carries a pointer to the BoardAppearance member it edits, so one handler serves each
// size: the chosen number is written to that member and stored by setBoardField().
SliderRow *OnScreenPane::boardSlider(const BoardSizeRow &row)
{
    auto *slider = new SliderRow(row.label, row.minimum, row.maximum, row.step,
                                 [unit = row.unit](double v) { return wholeValueText(v, unit); }, 46);
    connect(slider, &SliderRow::valueChosen, this, [this, field = row.field](double v) {
        setBoardField([field, v](BoardAppearance &a) { a.*field = v; });
    });
    return slider;
}

// Reads the whole appearance of the chosen target, changes it through the callback and stores the
// whole again. Moving the name size from 18 to 20 therefore carries the tile width and the rest
// along as they were. For a display without values of its own, this stores a full set under its
// id.
void OnScreenPane::setBoardField(const std::function<void(BoardAppearance &)> &change)
{
    BoardAppearance appearance = editedAppearance();
    change(appearance);
    m_settings.setBoardAppearance(selectedScreen(), appearance);
}

// Copies stored values into the controls, never the other way round. It can run at any time, even
// while the user has a list open or is recording a shortcut, so those controls are left alone
// until a later run.
void OnScreenPane::sync()
{
    // Changing the selection while the list is open would move it under the user's pointer.
    if (!m_style->view()->isVisible())
        m_style->setCurrentIndex(m_style->findData(trayStyleRawValue(m_settings.trayStyle())));
    showChecked(*m_colours, m_settings.showColorsInTray());
    showChecked(*m_allDisplays, m_settings.showAllDisplaysInTray());
    showChecked(*m_hideDimmed, m_settings.hideDimmedSpaces());
    m_maxWidth->setValue(m_settings.trayMaxWidth());

    syncBoard();

    const bool card = m_settings.switchOverlay();
    showChecked(*m_switchOverlay, card);
    m_duration->setValue(m_settings.switchOverlayDuration());
    // How long the card stays means nothing while no card is shown, so the slider goes with the
    // switch.
    m_duration->setVisible(card);
    showChecked(*m_labels, m_settings.overviewLabels());
    showChecked(*m_labelsNamedOnly, m_settings.overviewLabelsNamedOnly());
    m_labelsNamedOnlyRow->setVisible(m_settings.overviewLabels());

    const bool notes = m_settings.showNotes();
    showChecked(*m_showNotes, notes);
    for (QWidget *row : {m_notesShowRow, m_notesDockRow}) {
        if (row)
            row->setVisible(notes);
    }
    for (ShortcutRecorder *recorder : {m_notesShow, m_notesDock}) {
        // Refreshing a recorder in the middle of a recording could disturb what the user is
        // pressing.
        if (recorder && !recorder->isRecording())
            recorder->sync();
    }
    // Counted afresh at each sync, so a desktop that returns lowers the number and the footer
    // disappears at zero.
    const int away = orphanedNoteCount(m_notes.keysWithNotes(), m_catalog.allDesktops());
    m_orphans->setText(away > 0 ? orphanedNotesText(away) : QString());
    m_orphans->setVisible(away > 0);

    // Comes last because the separators depend on which rows are visible, and the steps above have
    // just changed that.
    for (SettingsSection *section : m_sections)
        section->updateSeparators();
}

void OnScreenPane::syncBoard()
{
    // The screen list is an optional callback, and calling an empty std::function would throw;
    // without it only the default entry is offered.
    const QList<BoardScreenChoice> screens = m_screens ? m_screens() : QList<BoardScreenChoice>{};
    const BoardPerDisplay &own = m_settings.boardPerDisplay();
    if (!m_appliesTo->view()->isVisible()) {
        // Clearing and refilling moves the current index several times. The blocker keeps the box
        // from announcing those steps as changes.
        const QSignalBlocker blocker(m_appliesTo);
        m_appliesTo->clear();
        for (const BoardScreenChoice &screen : screens) {
            // Displays that have stored values are marked in the list, so the user can tell which
            // ones no longer follow the default.
            m_appliesTo->addItem(screen.name + (own.contains(screen.uuid) ? QStringLiteral(" (own values)") : QString()),
                                 screen.uuid);
        }
        // The default comes after the displays and carries an empty id, the same value
        // m_appliesToUuid has while no display is chosen, so findData() selects it.
        m_appliesTo->addItem(defaultAppliesToText, QString());
        // A display unplugged while chosen shows no row, and its values stay edited.
        m_appliesTo->setCurrentIndex(m_appliesTo->findData(m_appliesToUuid));
    }
    // With fewer than two screens there is no choice to make and the row is hidden.
    m_appliesToRow->setVisible(screens.size() >= 2);
    // There is something to reset only when a display is chosen and has its own values; for the
    // default the button is hidden.
    m_backToDefault->setVisible(selectedScreen() && own.contains(*selectedScreen()));

    const BoardAppearance appearance = editedAppearance();
    m_tileSize->setValue(appearance.tileWidth);
    m_nameSize->setValue(appearance.nameSize);
    m_appIconSize->setValue(appearance.appIconSize);
    showChecked(*m_appNames, appearance.showAppNames);
    showChecked(*m_windowPreviews, m_settings.windowPreviews());
    // Shown only when previews are on and the permission service reports something other than
    // granted. Without that service the problem cannot be known, and nothing is said.
    m_picturesProblem->setVisible(m_settings.windowPreviews() && m_services.permissions
                                  && m_services.permissions->screenCaptureStatus() != PermissionStatus::granted);
    showChecked(*m_everyDisplay, m_settings.boardOnEveryDisplay());
    showChecked(*m_reorder, m_settings.boardReorderInOverview());
    showChecked(*m_hideTips, m_settings.hideBoardTips());

    // The sample is the Board's own tile for the current desktop, always 196 wide:
    // only the name follows the values.
    TileLook look;
    // The current desktop is preferred, then the first one in the catalog. With neither, an
    // otherwise default desktop numbered 1 is drawn, so the sample is never blank.
    std::optional<Desktop> sample = m_catalog.currentDesktop();
    if (!sample) {
        const QList<Desktop> all = m_catalog.allDesktops();
        if (!all.isEmpty())
            sample = all.first();
    }
    if (sample) {
        look.desktop = *sample;
    } else {
        look.desktop.userNumber = 1;
    }
    // The tile is drawn as the selected one, without the mark of the current desktop and without a
    // number, whichever desktop it was taken from.
    look.desktop.isCurrent = false;
    look.number = std::nullopt;
    look.selected = true;
    look.tileWidth = 196;
    // The finite test must come first, because std::clamp hands a NaN back unchanged. A stored
    // size of 4 becomes 8, 90 becomes 64, and NaN becomes 18; the icon size below is treated the
    // same way with 28 as its fallback.
    look.nameSize = std::isfinite(appearance.nameSize) ? std::clamp(appearance.nameSize, 8.0, 64.0) : 18.0;
    look.appIconSize = std::isfinite(appearance.appIconSize) ? std::clamp(appearance.appIconSize, 8.0, 64.0) : 28.0;
    look.showAppNames = appearance.showAppNames;
    DesktopPreview picture;
    picture.apps = sampleApps();
    // With previews off the picture has no thumbnail, so flipping that switch changes the sample
    // too.
    if (m_settings.windowPreviews())
        picture.thumbnail = sampleWindowShapes();
    look.preview = picture;
    m_preview->setLook(look);
    // Without running applications to show, the tile ends under its name instead of
    // keeping an empty row of icons.
    const bool apps = !picture.apps.isEmpty();
    // The size is worked out from the limited values in look, not the stored ones, so the widget
    // matches what it draws. Without applications the icon size counts as 0 and the names row is
    // left out, even if app names are switched on.
    m_preview->setFixedSize(DesktopTileCard::cellSize(look.tileWidth, look.nameSize, apps ? look.appIconSize : 0, false,
                                                      apps && look.showAppNames)
                                .toSize());
}

} // namespace vorlune::app

#include "moc_OnScreenPane.cpp"
