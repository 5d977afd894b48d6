#pragma once

#include "Vorlune/widgets/ToggleSwitch.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;

namespace vorlune::app {

class AppSettings;
class SettingsSection;
class SliderRow;

// A control with an optional help sentence under it.
class SettingRow : public QWidget {
    Q_OBJECT
public:
    SettingRow(std::optional<QString> help, QWidget *control, QWidget *parent = nullptr);

    QWidget *control() const { return m_control; }
    // Absent when the row has no help.
    QLabel *helpLabel() const { return m_help; }

private:
    QWidget *m_control;
    QLabel *m_help = nullptr;
};

// The helpers the settings panes, and the Board's own settings, build their rows
// with. A bound control writes its preference as the user changes it; a refresh that
// shows the stored value writes nothing back.

// A switch, or another button that checks, whose `chosen` hears every change the
// user makes: a click, a key, a screen reader's toggle. A refresh shows the stored
// state with showChecked(), which `chosen` does not hear.
template <typename Button = ToggleSwitch>
Button *toggle(const QString &text, std::function<void(bool on)> chosen, QWidget *parent = nullptr)
{
    auto *control = new Button(text, parent);
    QObject::connect(control, &QAbstractButton::toggled, control, std::move(chosen));
    return control;
}
// Shows `on` without telling whoever acts on the button's changes.
void showChecked(QAbstractButton &button, bool on);
ToggleSwitch *boundToggle(AppSettings &settings, const QString &text, void (AppSettings::*setter)(bool));
// A bound toggle with `help` under it, as a row of `section`.
ToggleSwitch *addToggle(SettingsSection &section, AppSettings &settings, const QString &text,
                        void (AppSettings::*setter)(bool), const QString &help);

// A picker of every value, shown by `text` and told apart by its stored `raw` form;
// the user's pick is read back with `fromRaw` and stored with `setter`.
template <typename Values, typename Text, typename Raw, typename FromRaw, typename Setter>
QComboBox *boundPicker(AppSettings &settings, const Values &values, Text text, Raw raw, FromRaw fromRaw, Setter setter,
                       QWidget *parent = nullptr)
{
    auto *picker = new QComboBox(parent);
    for (const auto &value : values)
        picker->addItem(text(value), raw(value));
    AppSettings *stored = &settings;
    QObject::connect(picker, &QComboBox::activated, picker, [picker, fromRaw, stored, setter](int index) {
        if (const auto value = fromRaw(picker->itemData(index).toString()))
            std::invoke(setter, *stored, *value);
    });
    return picker;
}
// The label, then the picker at the far end.
QWidget *pickerRow(const QString &label, QComboBox *picker);
SliderRow *boundSlider(AppSettings &settings, const QString &label, double minimum, double maximum, double step,
                       std::function<QString(double)> text, int textWidth, void (AppSettings::*setter)(double));

} // namespace vorlune::app
