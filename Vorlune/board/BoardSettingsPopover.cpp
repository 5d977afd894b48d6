#include "Vorlune/board/BoardSettingsPopover.h"

#include "Vorlune/board/BoardPopover.h"
#include "Vorlune/board/BoardSurfaceRules.h"

#include "Vorlune/state/AppSettings.h"
#include "Vorlune/state/BoardPreferenceRows.h"
#include "Vorlune/input/OverviewKey.h"
#include "Vorlune/input/ShortcutNames.h"
#include "Vorlune/widgets/ShortcutRecorder.h"
#include "Vorlune/widgets/Theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace vorlune::app {

namespace {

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
{
    setUpBoardPopover(*this, QStringLiteral("Vorlune Board settings"), 380);
    new QVBoxLayout(this);
    rebuild();
}

BoardAppearance BoardSettingsPopover::appearance() const
{
    if (m_screenUuid) {
        const auto &own = m_settings.boardPerDisplay();
        if (const auto entry = own.constFind(*m_screenUuid); entry != own.constEnd())
            return entry.value();
    }
    return m_settings.globalBoardAppearance();
}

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

void BoardSettingsPopover::resetAppearanceToDefault()
{
    if (m_screenUuid)
        m_settings.resetBoardAppearance(*m_screenUuid);
}

void BoardSettingsPopover::rebuild()
{
    auto *column = static_cast<QVBoxLayout *>(layout());
    while (QLayoutItem *item = column->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        else if (QLayout *inner = item->layout()) {
            while (QLayoutItem *child = inner->takeAt(0)) {
                if (child->widget())
                    child->widget()->deleteLater();
                delete child;
            }
        }
        delete item;
    }
    m_recorders.clear();
    column->setContentsMargins(Theme::popoverPadding, Theme::popoverPadding, Theme::popoverPadding, Theme::popoverPadding);
    column->setSpacing(14);
    const bool severalScreens = m_screenCount >= 2;
    // A change rebuilds the content once the control that made it has returned.
    auto later = [this] { QTimer::singleShot(0, this, &BoardSettingsPopover::rebuild); };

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

    const BoardAppearance look = appearance();
    // The rows the On Screen pane shows too, declared once.
    for (const BoardSizeRow &row : boardSizeRows()) {
        auto *line = new QHBoxLayout;
        line->addWidget(new QLabel(row.label, this));
        line->addStretch(1);
        const double current = look.*row.field;
        auto *value = secondaryLabel(QString::number(int(current)) + QLatin1Char(' ') + row.unit, this);
        line->addWidget(value);
        column->addLayout(line);
        auto *slider = new QSlider(Qt::Horizontal, this);
        slider->setRange(0, (row.maximum - row.minimum) / row.step);
        slider->setValue(int(std::lround((current - row.minimum) / row.step)));
        slider->setPageStep(1);
        connect(slider, &QSlider::valueChanged, this, [this, row, value](int position) {
            const int chosen = row.minimum + position * row.step;
            value->setText(QString::number(chosen) + QLatin1Char(' ') + row.unit);
            setAppearanceField([&](BoardAppearance &a) { a.*row.field = chosen; });
        });
        connect(slider, &QSlider::sliderReleased, this, later);
        if (row.field == &BoardAppearance::tileWidth)
            m_tileSize = slider;
        column->addWidget(slider);
    }

    if (severalScreens) {
        auto *scope = new QHBoxLayout;
        auto *every = new QPushButton(QStringLiteral("Use for every display"), this);
        connect(every, &QPushButton::clicked, this, [this, later] {
            useForEveryDisplay();
            later();
        });
        scope->addWidget(every);
        if (m_screenUuid && m_settings.boardPerDisplay().contains(*m_screenUuid)) {
            auto *reset = new QPushButton(QStringLiteral("Back to default"), this);
            connect(reset, &QPushButton::clicked, this, [this, later] {
                resetAppearanceToDefault();
                later();
            });
            scope->addWidget(reset);
        }
        scope->addStretch(1);
        column->addLayout(scope);
    }
    column->addWidget(separator(this));

    auto toggle = [&](const QString &text, bool on, std::function<void(bool)> write) {
        auto *box = new QCheckBox(text, this);
        box->setChecked(on);
        connect(box, &QCheckBox::toggled, this, [write = std::move(write), later](bool value) {
            write(value);
            later();
        });
        column->addWidget(box);
    };
    toggle(BoardSwitchRows::appNames().label, look.showAppNames,
           [this](bool v) { setAppearanceField([v](BoardAppearance &a) { a.showAppNames = v; }); });
    toggle(BoardSwitchRows::windowPreviews().label, m_settings.windowPreviews(),
           [this](bool v) { m_settings.setWindowPreviews(v); });
    if (m_settings.windowPreviews() && m_picturesProblem) {
        QLabel *note = secondaryLabel(*m_picturesProblem, this);
        note->setWordWrap(true);
        column->addWidget(note);
    }
    if (severalScreens)
        toggle(BoardSwitchRows::everyDisplay().label, m_settings.boardOnEveryDisplay(),
               [this](bool v) { m_settings.setBoardOnEveryDisplay(v); });
    toggle(BoardSwitchRows::reorderDesktops().label, m_settings.boardReorderInOverview(), [this](bool v) { m_settings.setBoardReorderInOverview(v); });
    toggle(QStringLiteral("Keyboard tips at the bottom"), !m_settings.hideBoardTips(),
           [this](bool v) { m_settings.setHideBoardTips(!v); });
    toggle(QStringLiteral("Open with the ") + OverviewKey::name(), m_settings.boardOverviewKey(),
           [this](bool v) { m_settings.setBoardOverviewKey(v); });
    if (m_settings.boardOverviewKey() && m_overviewKeyProblem) {
        auto *note = new QLabel(QStringLiteral("Unavailable: ") + *m_overviewKeyProblem, this);
        note->setWordWrap(true);
        column->addWidget(note);
    }
    toggle(QStringLiteral("Open with a tap of ") + boardChordKeys(m_settings.boardChord()),
           m_settings.boardModifierTap(), [this](bool v) { m_settings.setBoardModifierTap(v); });
    if (m_settings.boardModifierTap()) {
        auto *picker = new QComboBox(this);
        for (const BoardChord chord : offeredBoardChords())
            picker->addItem(boardChordLabel(chord),
                            boardChordRawValue(chord));
        // A stored chord that cannot fire here is not offered: nothing shows as chosen.
        picker->setCurrentIndex(picker->findData(boardChordRawValue(m_settings.boardChord())));
        connect(picker, &QComboBox::currentIndexChanged, this, [this, picker, later](int) {
            if (const auto chord = boardChordFromRaw(picker->currentData().toString()))
                m_settings.setBoardChord(*chord);
            later();
        });
        auto *row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("Board"), this));
        row->addWidget(picker, 1);
        column->addLayout(row);
    }
    column->addWidget(separator(this));

    if (m_shortcuts) {
        auto *shortcutTitle = new QLabel(QStringLiteral("Shortcut"), this);
        shortcutTitle->setFont(bold);
        column->addWidget(shortcutTitle);
        // One grid, so the recorders line up whatever their labels.
        auto *grid = new QGridLayout;
        grid->setColumnStretch(0, 1);
        for (const auto &[label, name] : QList<std::pair<QString, QString>>{
                 {QStringLiteral("&Board"), ShortcutName::quickSwitcher},
                 {QStringLiteral("&Jump Back"), ShortcutName::jumpBack},
                 {QStringLiteral("&Say a desktop name"), ShortcutName::voiceListen}}) {
            const int line = grid->rowCount();
            auto *title = new QLabel(label, this);
            grid->addWidget(title, line, 0, Qt::AlignTop);
            auto *recorder = new ShortcutRecorder(*m_shortcuts, name, this);
            title->setBuddy(recorder);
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
    connect(all, &QPushButton::clicked, this, [this] {
        if (onAllSettings)
            onAllSettings();
    });
    footer->addWidget(all);
    column->addLayout(footer);
    adjustSize();
}

void BoardSettingsPopover::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintBoardPopoverFrame(painter, *this);
}

void BoardSettingsPopover::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (onDismissed)
        onDismissed();
}

} // namespace vorlune::app
