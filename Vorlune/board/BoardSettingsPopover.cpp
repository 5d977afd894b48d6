/*
 * Builds the Board's settings popover and ties its controls to the stored preferences. build()
 * creates the controls once, without their values; each one writes straight to AppSettings when
 * used. The announcement of a change requests a queued refresh, which runs sync() to read the
 * stored values back into all the controls. Looks go through appearance() and
 * setAppearanceField(), which work on one display when a UUID was given, while the other switches
 * hold for the whole program.
 */
#include "Vorlune/board/BoardSettingsPopover.h"

#include "Vorlune/board/BoardPopover.h"
#include "Vorlune/board/BoardSurfaceRules.h"

#include "Vorlune/state/AppSettings.h"
#include "Vorlune/state/BoardPreferenceRows.h"
#include "Vorlune/input/OverviewKey.h"
#include "Vorlune/state/ShortcutNames.h"
#include "Vorlune/widgets/SettingRow.h"
#include "Vorlune/input/ShortcutRecorder.h"
#include "Vorlune/widgets/Theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

namespace vorlune::app {

namespace {

// Plain text, so a display name or a problem message with markup characters shows literally. It
// wraps unless the caller turns that off, as the footer's hint does.
QLabel *secondaryLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: %2px;").arg(Theme::css(Theme::secondaryText)).arg(Theme::captionPixelSize));
    label->setWordWrap(true);
    return label;
}

QFrame *separator(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::css(Theme::withAlpha(Theme::primaryText, 40))));
    return line;
}

} // namespace

BoardSettingsPopover::BoardSettingsPopover(AppSettings &settings, std::optional<QString> screenUuid,
                                           QString screenName, int screenCount, QWidget *parent,
                                           std::optional<QString> overviewKeyProblem,
                                           std::optional<QString> picturesProblem, GlobalShortcuts *shortcuts)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint)
    , m_settings(settings)
    , m_screenUuid(std::move(screenUuid))
    , m_screenName(std::move(screenName))
    , m_screenCount(screenCount)
    , m_overviewKeyProblem(std::move(overviewKeyProblem))
    , m_picturesProblem(std::move(picturesProblem))
    , m_shortcuts(shortcuts)
    , m_refresh(*this, [this] { sync(); })
{
    setUpBoardPopover(*this, QStringLiteral("Vorlune Board settings"), 380);
    // build() leaves the sizes without text and the tap switch without a name, so sync() has to
    // follow before the popover shows.
    build();
    sync();
    // Preferences announce a change before they store it: they are read once stored.
    connect(&m_settings, &AppSettings::objectWillChange, this, [this] { m_refresh.request(); });
}

// Returns a copy: changing it leaves the stored look alone until it is handed back to the
// settings.
BoardAppearance BoardSettingsPopover::appearance() const
{
    if (m_screenUuid) {
        const auto &own = m_settings.boardPerDisplay();
        if (const auto entry = own.constFind(*m_screenUuid); entry != own.constEnd())
            return entry.value();
    }
    return m_settings.globalBoardAppearance();
}

// Reads the look, changes it and stores it whole, so `change` should touch only the fields it
// means to set. A display without a look of its own starts from the global one: altering its tile
// width hands over the global values with that one field replaced.
void BoardSettingsPopover::setAppearanceField(const std::function<void(BoardAppearance &)> &change)
{
    BoardAppearance current = appearance();
    change(current);
    m_settings.setBoardAppearance(m_screenUuid, current);
}

void BoardSettingsPopover::useForEveryDisplay()
{
    m_settings.useBoardAppearanceForEveryDisplay(m_screenUuid);
}

// Without a UUID the popover edits the global look, and there is no display entry to drop.
void BoardSettingsPopover::resetAppearanceToDefault()
{
    if (m_screenUuid)
        m_settings.resetBoardAppearance(*m_screenUuid);
}

void BoardSettingsPopover::build()
{
    // Installed on the popover before the first switch is made, because addSwitch() finds the
    // column through layout(). Rows appear in the order of the statements below.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Theme::popoverPadding, Theme::popoverPadding, Theme::popoverPadding, Theme::popoverPadding);
    column->setSpacing(14);
    // With a single display the name in the header, the two scope buttons and the switch for every
    // display are not built; their members stay null, which sync() tests for.
    const bool severalScreens = m_screenCount >= 2;

    auto *header = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("The Board"), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    header->addWidget(title);
    header->addStretch(1);
    if (severalScreens)
        header->addWidget(secondaryLabel(QStringLiteral("For ") + m_screenName, this));
    column->addLayout(header);

    // The rows the On Screen pane shows too, declared once.
    for (const BoardSizeRow &row : boardSizeRows()) {
        auto *line = new QHBoxLayout;
        auto *label = new QLabel(row.label, this);
        line->addWidget(label);
        line->addStretch(1);
        auto *value = secondaryLabel(QString(), this);
        line->addWidget(value);
        column->addLayout(line);
        auto *slider = new QSlider(Qt::Horizontal, this);
        label->setBuddy(slider);
        // The slider counts steps, not pixels. A row from 100 to 300 in steps of 20 would get
        // positions 0 to 10, and position 3 would mean 160. A maximum that is not a whole number
        // of steps above the minimum could not be reached.
        slider->setRange(0, (row.maximum - row.minimum) / row.step);
        slider->setPageStep(1);
        // The handler outlives the loop, so it holds copies of the row and the label pointer. The
        // label follows the drag at once, without waiting for the queued sync(). Showing a stored
        // size never lands here, as sync() blocks the slider's signals.
        connect(slider, &QSlider::valueChanged, this, [this, row, value](int position) {
            const int chosen = row.minimum + position * row.step;
            value->setText(QString::number(chosen) + QLatin1Char(' ') + row.unit);
            setAppearanceField([&](BoardAppearance &a) { a.*row.field = chosen; });
        });
        // The row is recognised by the field it edits, so reordering or relabelling the rows does
        // not change which slider tileSizeSlider() returns.
        if (row.field == &BoardAppearance::tileWidth)
            m_tileSize = slider;
        column->addWidget(slider);
        m_sizes.append({row, value, slider});
    }

    if (severalScreens) {
        auto *scope = new QHBoxLayout;
        auto *every = new QPushButton(QStringLiteral("Use for every display"), this);
        connect(every, &QPushButton::clicked, this, [this] { useForEveryDisplay(); });
        scope->addWidget(every);
        auto *reset = new QPushButton(QStringLiteral("Back to default"), this);
        connect(reset, &QPushButton::clicked, this, [this] { resetAppearanceToDefault(); });
        scope->addWidget(reset);
        m_resetAppearance = reset;
        scope->addStretch(1);
        column->addLayout(scope);
    }
    column->addWidget(separator(this));

    // App names belong to the look and so may differ per display; the switches after this one are
    // stored once for the program.
    m_appNames = addSwitch(BoardSwitchRows::appNames().label,
                           [this](bool v) { setAppearanceField([v](BoardAppearance &a) { a.showAppNames = v; }); });
    m_windowPreviews = addSwitch(BoardSwitchRows::windowPreviews().label,
                                 [this](bool v) { m_settings.setWindowPreviews(v); });
    // The reason is fixed when the popover opens. The note is built only if there is one, and
    // sync() shows it while the previews are switched on.
    if (m_picturesProblem) {
        m_picturesNote = secondaryLabel(*m_picturesProblem, this);
        column->addWidget(m_picturesNote);
    }
    if (severalScreens)
        m_everyDisplay = addSwitch(BoardSwitchRows::everyDisplay().label,
                                   [this](bool v) { m_settings.setBoardOnEveryDisplay(v); });
    m_reorder = addSwitch(BoardSwitchRows::reorderDesktops().label,
                          [this](bool v) { m_settings.setBoardReorderInOverview(v); });
    // The preference says whether to hide the tips, the switch whether to show them, so the value
    // is inverted here and again in sync().
    m_tips = addSwitch(QStringLiteral("Keyboard tips at the bottom"),
                       [this](bool v) { m_settings.setHideBoardTips(!v); });
    m_overviewKey = addSwitch(QStringLiteral("Open with the ") + OverviewKey::name(),
                              [this](bool v) { m_settings.setBoardOverviewKey(v); });
    if (m_overviewKeyProblem) {
        m_overviewKeyNote = new QLabel(QStringLiteral("Unavailable: ") + *m_overviewKeyProblem, this);
        m_overviewKeyNote->setWordWrap(true);
        column->addWidget(m_overviewKeyNote);
    }
    // Named after the chord in sync().
    m_modifierTap = addSwitch(QString(), [this](bool v) { m_settings.setBoardModifierTap(v); });
    m_chord = boundPicker(m_settings, offeredBoardChords(), boardChordLabel, boardChordRawValue, boardChordFromRaw,
                          &AppSettings::setBoardChord, this);
    auto *chordRow = new QHBoxLayout;
    m_chordLabel = new QLabel(QStringLiteral("Board"), this);
    m_chordLabel->setBuddy(m_chord);
    chordRow->addWidget(m_chordLabel);
    chordRow->addWidget(m_chord, 1);
    column->addLayout(chordRow);
    column->addWidget(separator(this));

    if (m_shortcuts) {
        auto *shortcutTitle = new QLabel(QStringLiteral("Shortcut"), this);
        shortcutTitle->setFont(bold);
        column->addWidget(shortcutTitle);
        // One grid, so the recorders line up whatever their labels.
        auto *grid = new QGridLayout;
        grid->setColumnStretch(0, 1);
        // The ampersands make B, J and S the mnemonics, and the buddy set below sends the focus to
        // the recorder. Another row needs a letter of its own.
        for (const auto &[label, name] : QList<std::pair<QString, QString>>{
                 {QStringLiteral("&Board"), ShortcutName::quickSwitcher},
                 {QStringLiteral("&Jump Back"), ShortcutName::jumpBack},
                 {QStringLiteral("&Say a desktop name"), ShortcutName::voiceListen}}) {
            // Read once before anything is added, so title and recorder share a line. An empty
            // grid already reports one row, so the recorders land on rows 1, 2 and 3.
            const int line = grid->rowCount();
            auto *rowTitle = new QLabel(label, this);
            grid->addWidget(rowTitle, line, 0, Qt::AlignTop);
            auto *recorder = new ShortcutRecorder(*m_shortcuts, name, this);
            rowTitle->setBuddy(recorder);
            grid->addWidget(recorder, line, 1);
            m_recorders.append(recorder);
        }
        column->addLayout(grid);
        column->addWidget(separator(this));
    }

    auto *footer = new QHBoxLayout;
    QLabel *hint = secondaryLabel(QStringLiteral("Icon and colour: right-click a tile."), this);
    hint->setWordWrap(false);
    footer->addWidget(hint);
    footer->addStretch(1);
    auto *all = new QPushButton(QStringLiteral("All settings…"), this);
    // Looked up at the click, so the callback can be set after construction or left unset.
    connect(all, &QPushButton::clicked, this, [this] {
        if (onAllSettings)
            onAllSettings();
    });
    footer->addWidget(all);
    column->addLayout(footer);
}

// Appends to the end of the column, so a note added right after the call sits under its switch.
QAbstractButton *BoardSettingsPopover::addSwitch(const QString &text, std::function<void(bool)> chosen)
{
    QCheckBox *box = toggle<QCheckBox>(text, std::move(chosen), this);
    layout()->addWidget(box);
    return box;
}

// Safe to repeat, since it only shows stored values and writes none back.
void BoardSettingsPopover::sync()
{
    const BoardAppearance look = appearance();
    for (const SizeControl &size : std::as_const(m_sizes)) {
        const double current = look.*size.row.field;
        size.value->setText(QString::number(int(current)) + QLatin1Char(' ') + size.row.unit);
        // Without this the slider would store its rounded step over the exact value. With a
        // minimum of 100 and a step of 20, a stored 165 gives 3.25 and so position 3, which stands
        // for 160; the label keeps saying 165.
        const QSignalBlocker quiet(size.slider);
        size.slider->setValue(int(std::lround((current - size.row.minimum) / size.row.step)));
    }
    // Offered only while this display has a look of its own to give up.
    if (m_resetAppearance)
        m_resetAppearance->setVisible(m_screenUuid && m_settings.boardPerDisplay().contains(*m_screenUuid));

    showChecked(*m_appNames, look.showAppNames);
    showChecked(*m_windowPreviews, m_settings.windowPreviews());
    if (m_picturesNote)
        m_picturesNote->setVisible(m_settings.windowPreviews());
    if (m_everyDisplay)
        showChecked(*m_everyDisplay, m_settings.boardOnEveryDisplay());
    showChecked(*m_reorder, m_settings.boardReorderInOverview());
    showChecked(*m_tips, !m_settings.hideBoardTips());
    showChecked(*m_overviewKey, m_settings.boardOverviewKey());
    if (m_overviewKeyNote)
        m_overviewKeyNote->setVisible(m_settings.boardOverviewKey());
    // The name follows the chosen chord, and the picker for the chord shows only while opening by
    // a tap is switched on.
    m_modifierTap->setText(QStringLiteral("Open with a tap of ") + boardChordKeys(m_settings.boardChord()));
    showChecked(*m_modifierTap, m_settings.boardModifierTap());
    m_chordLabel->setVisible(m_settings.boardModifierTap());
    m_chord->setVisible(m_settings.boardModifierTap());
    // A stored chord that cannot fire here is not offered: nothing shows as chosen.
    m_chord->setCurrentIndex(m_chord->findData(boardChordRawValue(m_settings.boardChord())));
    // Rows may have appeared or gone, so the height is fitted again; the width stays fixed.
    adjustSize();
}

void BoardSettingsPopover::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintBoardPopoverFrame(painter, *this);
}

void BoardSettingsPopover::hideEvent(QHideEvent *event)
{
    // Runs on hiding, however it came about, while the popover still exists: deletion on close
    // comes later.
    QWidget::hideEvent(event);
    if (onDismissed)
        onDismissed();
}

} // namespace vorlune::app

#include "moc_BoardSettingsPopover.cpp"
