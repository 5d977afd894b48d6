/*
 * Builds settings rows and ties controls to setters: a user's change travels from the control's
 * signal through a captured pointer into the setter. The settings must therefore outlive every
 * bound control. Nothing here reads a stored value, so the caller has to show it first and on each
 * refresh.
 */
#include "Vorlune/widgets/SettingRow.h"

#include "Vorlune/state/AppSettings.h"
#include "Vorlune/widgets/SecondaryLabel.h"
#include "Vorlune/widgets/SettingsSection.h"
#include "Vorlune/widgets/SliderRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace vorlune::app {

SettingRow::SettingRow(std::optional<QString> help, QWidget *control, QWidget *parent)
    : QWidget(parent), m_control(control)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    layout->addWidget(control);
    // An empty string still makes a label; only an absent help leaves m_help null.
    if (help) {
        m_help = secondaryLabel(*help, TextStyle::subheadline, this);
        layout->addWidget(m_help);
    }
}

void showChecked(QAbstractButton &button, bool on)
{
    // Silences every signal of the button, not just the bound setter's, until the function
    // returns.
    const QSignalBlocker quiet(button);
    button.setChecked(on);
}

ToggleSwitch *boundToggle(AppSettings &settings, const QString &text, void (AppSettings::*setter)(bool))
{
    return toggle(text, [settings = &settings, setter](bool on) { (settings->*setter)(on); });
}

ToggleSwitch *addToggle(SettingsSection &section, AppSettings &settings, const QString &text,
                        void (AppSettings::*setter)(bool), const QString &help)
{
    ToggleSwitch *control = boundToggle(settings, text, setter);
    // The row's layout makes the control its child, so the returned pointer is valid only as long
    // as the row.
    section.addRow(new SettingRow(help, control));
    return control;
}

QWidget *pickerRow(const QString &label, QComboBox *picker)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *text = new QLabel(label, row);
    // A mnemonic in the label moves the keyboard focus to the picker.
    text->setBuddy(picker);
    layout->addWidget(text);
    layout->addStretch(1);
    layout->addWidget(picker);
    return row;
}

SliderRow *boundSlider(AppSettings &settings, const QString &label, double minimum, double maximum, double step,
                       std::function<QString(double)> text, int textWidth, void (AppSettings::*setter)(double))
{
    auto *row = new SliderRow(label, minimum, maximum, step, std::move(text), textWidth);
    // setValue() does not emit valueChosen, so showing a stored value cannot write it back.
    QObject::connect(row, &SliderRow::valueChosen, row,
                     [settings = &settings, setter](double value) { (settings->*setter)(value); });
    return row;
}

} // namespace vorlune::app

#include "moc_SettingRow.cpp"
