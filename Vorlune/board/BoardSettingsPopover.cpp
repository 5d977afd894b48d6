#include "Vorlune/board/BoardSettingsPopover.h"

#include "Vorlune/board/BoardPopover.h"
#include "Vorlune/board/BoardSurfaceRules.h"

#include "Vorlune/state/AppSettings.h"
#include "Vorlune/input/OverviewKey.h"
#include "Vorlune/input/ShortcutNames.h"
#include "Vorlune/widgets/ShortcutRecorder.h"
#include "Vorlune/widgets/Theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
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
    setUpBoardPopover(*this, QStringLiteral("Vorlune Board settings"), 340);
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
    struct SliderRow {
        QString label;
        QString unit;
        int low, high, step;
        double value;
        std::function<void(BoardAppearance &, int)> write;
    };
    const QList<SliderRow> rows{
        {QStringLiteral("Tile size"), QStringLiteral("px"), 140, 320, 8, look.tileWidth,
         [](BoardAppearance &a, int v) { a.tileWidth = v; }},
        {QStringLiteral("Name size"), QStringLiteral("pt"), 13, 28, 1, look.nameSize,
         [](BoardAppearance &a, int v) { a.nameSize = v; }},
        {QStringLiteral("App icon size"), QStringLiteral("px"), 16, 44, 2, look.appIconSize,
         [](BoardAppearance &a, int v) { a.appIconSize = v; }},
    };
    for (const SliderRow &row : rows) {
        auto *line = new QHBoxLayout;
        line->addWidget(new QLabel(row.label, this));
        line->addStretch(1);
        auto *value = secondaryLabel(QString::number(int(row.value)) + QLatin1Char(' ') + row.unit, this);
        line->addWidget(value);
        column->addLayout(line);
        auto *slider = new QSlider(Qt::Horizontal, this);
        slider->setRange(0, (row.high - row.low) / row.step);
        slider->setValue(int(std::lround((row.value - row.low) / row.step)));
        slider->setPageStep(1);
        const int low = row.low;
        const int step = row.step;
        const QString unit = row.unit;
        auto write = row.write;
        connect(slider, &QSlider::valueChanged, this, [this, low, step, unit, write, value](int position) {
            const int chosen = low + position * step;
            value->setText(QString::number(chosen) + QLatin1Char(' ') + unit);
            setAppearanceField([&](BoardAppearance &a) { write(a, chosen); });
        });
        connect(slider, &QSlider::sliderReleased, this, later);
        if (row.label == QStringLiteral("Tile size"))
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
    toggle(QStringLiteral("App names under the icons"), look.showAppNames,
           [this](bool v) { setAppearanceField([v](BoardAppearance &a) { a.showAppNames = v; }); });
    toggle(QStringLiteral("Window pictures on tiles"), m_settings.windowPreviews(),
           [this](bool v) { m_settings.setWindowPreviews(v); });
    if (m_settings.windowPreviews() && m_picturesProblem) {
        QLabel *note = secondaryLabel(*m_picturesProblem, this);
        note->setWordWrap(true);
        column->addWidget(note);
    }
    if (severalScreens)
        toggle(QStringLiteral("Open the Board on every display"), m_settings.boardOnEveryDisplay(),
               [this](bool v) { m_settings.setBoardOnEveryDisplay(v); });
    toggle(QStringLiteral("Dragging tiles also reorders desktops in the window manager"),
           m_settings.boardReorderMissionControl(), [this](bool v) { m_settings.setBoardReorderMissionControl(v); });
    toggle(QStringLiteral("Keyboard tips at the bottom"), !m_settings.hideQuickSwitcherTips(),
           [this](bool v) { m_settings.setHideQuickSwitcherTips(!v); });
    toggle(QStringLiteral("Open with the ") + OverviewKey::name(), m_settings.boardMissionControlKey(),
           [this](bool v) { m_settings.setBoardMissionControlKey(v); });
    if (m_settings.boardMissionControlKey() && m_overviewKeyProblem) {
        auto *note = new QLabel(QStringLiteral("Unavailable: ") + *m_overviewKeyProblem, this);
        note->setWordWrap(true);
        column->addWidget(note);
    }
    toggle(QStringLiteral("Open with a tap of ") + boardChordKeys(m_settings.boardChord()),
           m_settings.boardModifierTap(), [this](bool v) { m_settings.setBoardModifierTap(v); });
    if (m_settings.boardModifierTap()) {
        auto *picker = new QComboBox(this);
        for (const BoardChord chord : offeredBoardChords())
            picker->addItem(boardChordLabel(chord) + QStringLiteral("   ") + boardChordKeys(chord),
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
        for (const auto &[label, name] : QList<std::pair<QString, QString>>{
                 {QStringLiteral("&Board"), ShortcutName::quickSwitcher},
                 {QStringLiteral("&Jump Back"), ShortcutName::jumpBack},
                 {QStringLiteral("&Say a desktop name"), ShortcutName::voiceListen}}) {
            auto *row = new QHBoxLayout;
            auto *title = new QLabel(label, this);
            row->addWidget(title, 0, Qt::AlignTop);
            row->addStretch(1);
            auto *recorder = new ShortcutRecorder(*m_shortcuts, name, this);
            title->setBuddy(recorder);
            row->addWidget(recorder);
            m_recorders.append(recorder);
            column->addLayout(row);
        }
        column->addWidget(separator(this));
    }

    auto *footer = new QHBoxLayout;
    footer->addWidget(secondaryLabel(QStringLiteral("Icon and colour: right-click a tile."), this));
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
