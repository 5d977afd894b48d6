/*
 * Builds the labelled controls that settings panes are made of and ties them to AppSettings in
 * both directions. A click or a drag goes to a setter of the settings; when the settings announce
 * a change, the pane queues one sync(), which runs from the event loop after the value is stored.
 * Showing a stored value must not count as input, so SliderRow::setValue() blocks the slider's
 * signals and toggles are heard by their clicks.
 */
#include "Vorlune/settings/SettingsPane.h"

#include "Vorlune/state/AppSettings.h"
#include "Vorlune/widgets/ShortcutRecorder.h"
#include "Vorlune/widgets/ToggleSwitch.h"

#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <algorithm>
#include <climits>
#include <cmath>

namespace vorlune::app {

QString wholeValueText(double value, const QString &unit)
{
    // Tested before the cast, because converting a double that does not fit into an int is
    // undefined. 240.9 passes and gives 240.
    if (!std::isfinite(value) || std::fabs(value) >= double(INT_MAX))
        return QStringLiteral("\u2014");
    return QString::number(static_cast<int>(std::trunc(value))) + QLatin1Char(' ') + unit;
}

SliderRow::SliderRow(const QString &label, double minimum, double maximum, double step,
                     std::function<QString(double)> text, int textWidth, QWidget *parent)
    : QWidget(parent), m_minimum(minimum), m_step(step), m_text(std::move(text))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *name = new QLabel(label, this);
    layout->addWidget(name);
    m_slider = new QSlider(Qt::Horizontal, this);
    // The slider counts steps, not values: 120 to 480 in steps of 20 becomes positions 0 to 18,
    // and position 7 stands for 120 + 7 * 20 = 260. Rounding absorbs the floating-point error of
    // the division.
    m_slider->setRange(0, static_cast<int>(std::lround((maximum - minimum) / step)));
    m_slider->setSingleStep(1);
    m_slider->setPageStep(1);
    name->setBuddy(m_slider);
    layout->addWidget(m_slider, 1);
    m_valueText = new QLabel(this);
    m_valueText->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_valueText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_valueText->setMinimumWidth(textWidth);
    layout->addWidget(m_valueText);
    connect(m_slider, &QSlider::valueChanged, this, [this](int position) {
        const double chosen = m_minimum + position * m_step;
        m_valueText->setText(m_text(chosen));
        emit valueChosen(chosen);
    });
}

void SliderRow::setValue(double value)
{
    // Without the blocker the valueChanged handler would emit valueChosen and a refresh would be
    // stored as the user's choice.
    const QSignalBlocker blocker(m_slider);
    int position = 0;
    if (std::isnan(value))
        position = 0;
    else
        position = static_cast<int>(std::clamp(std::round((value - m_minimum) / m_step), 0.0,
                                               double(m_slider->maximum())));
    m_slider->setValue(position);
    // The blocked handler does not update the text, so it is set here, from the value itself and
    // not from the snapped position. With steps of 20 from 120, 250 is shown as 250 while the
    // slider stands at 260.
    m_valueText->setText(m_text(value));
}

double SliderRow::value() const
{
    // Gives the value of the slider's position, which can differ from the one last passed to
    // setValue() when that lay between steps or outside the range.
    return m_minimum + m_slider->value() * m_step;
}

bool isBeingEdited(const QWidget *widget)
{
    const QWidget *focus = QApplication::focusWidget();
    // isAncestorOf() is false for the widget itself, hence the separate comparison. No focus or a
    // null widget gives false.
    return focus && widget && (focus == widget || widget->isAncestorOf(focus));
}

QueuedRefresh::QueuedRefresh(QObject &owner, std::function<void()> refresh)
    : m_owner(owner), m_refresh(std::move(refresh))
{
}

void QueuedRefresh::request()
{
    if (m_pending)
        return;
    m_pending = true;
    // The owner is the context object, so Qt drops the queued call if the owner is destroyed
    // first.
    QMetaObject::invokeMethod(
        &m_owner,
        [this] {
            // Cleared before the refresh runs, so a request made during it queues another round
            // and is not lost.
            m_pending = false;
            m_refresh();
        },
        Qt::QueuedConnection);
}

// sync() is pure virtual here, but the lambda runs from the event loop, not during this
// constructor.
SettingsPane::SettingsPane(AppSettings &settings, QWidget *parent)
    : QWidget(parent), m_settings(settings), m_refresh(*this, [this] { sync(); })
{
    connect(&m_settings, &AppSettings::objectWillChange, this, &SettingsPane::scheduleSync);
}

void SettingsPane::scheduleSync()
{
    // The settings announce a change before they store it: read them once it is stored.
    m_refresh.request();
}

// The control is returned without a parent; the caller has to put it into a layout, which then
// gives it an owner.
ToggleSwitch *SettingsPane::toggle(const QString &text, std::function<void(bool on)> chosen)
{
    auto *control = new ToggleSwitch(text);
    // clicked, not toggled: a refresh that sets the state writes nothing back.
    connect(control, &ToggleSwitch::clicked, this, std::move(chosen));
    return control;
}

ToggleSwitch *SettingsPane::boundToggle(const QString &text, void (AppSettings::*setter)(bool))
{
    AppSettings *settings = &m_settings;
    return toggle(text, [settings, setter](bool on) { (settings->*setter)(on); });
}

QWidget *SettingsPane::pickerRow(const QString &label, QComboBox *picker)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *text = new QLabel(label, row);
    text->setBuddy(picker);
    layout->addWidget(text);
    layout->addStretch(1);
    // Adding the picker to the layout makes the row its parent.
    layout->addWidget(picker);
    return row;
}

// The recorder is handed back through the reference so that the pane can reach it later; the row
// owns it.
QWidget *SettingsPane::recorderRow(GlobalShortcuts &shortcuts, const QString &label, const QString &name,
                                   ShortcutRecorder *&recorder)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(label, row));
    layout->addStretch(1);
    recorder = new ShortcutRecorder(shortcuts, name, row);
    layout->addWidget(recorder);
    return row;
}

SliderRow *SettingsPane::boundSlider(const QString &label, double minimum, double maximum, double step,
                                     std::function<QString(double)> text, int textWidth,
                                     void (AppSettings::*setter)(double))
{
    auto *row = new SliderRow(label, minimum, maximum, step, std::move(text), textWidth);
    AppSettings *settings = &m_settings;
    // The setter runs at each step of a drag, not just when the slider is released.
    connect(row, &SliderRow::valueChosen, this, [settings, setter](double value) { (settings->*setter)(value); });
    return row;
}

} // namespace vorlune::app
