#pragma once

#include <QComboBox>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QSlider;

namespace vorlune::app {

class AppSettings;
class GlobalShortcuts;
class ShortcutRecorder;
class ToggleSwitch;

// A slider over a range of values in fixed steps, with the value shown after it as
// text ("240 pt", "1.0 s").
class SliderRow : public QWidget {
    Q_OBJECT
public:
    // `text` turns a value into the text shown after the slider.
    SliderRow(const QString &label, double minimum, double maximum, double step,
              std::function<QString(double)> text, int textWidth, QWidget *parent = nullptr);

    // Shows a value without announcing it; a value outside the range, or not a
    // number, puts the slider at the nearer end and still shows its text.
    void setValue(double value);
    double value() const;
    QSlider *slider() const { return m_slider; }
    QLabel *valueLabel() const { return m_valueText; }

signals:
    // The user moved the slider: every step while it is dragged.
    void valueChosen(double value);

private:
    double m_minimum;
    double m_step;
    std::function<QString(double)> m_text;
    QSlider *m_slider = nullptr;
    QLabel *m_valueText = nullptr;
};

// Runs a refresh once on the event loop for any number of requests in a row: after
// the handler that asked has returned and the change it announced is stored.
class QueuedRefresh {
public:
    QueuedRefresh(QObject &owner, std::function<void()> refresh);
    void request();

private:
    QObject &m_owner;
    std::function<void()> m_refresh;
    bool m_pending = false;
};

// "240 pt": the value made whole by dropping its fraction, a blank and the unit;
// "—" for a value that has no whole number (not finite, or beyond an int).
QString wholeValueText(double value, const QString &unit);

// What every settings pane shares: its rows are bound to preferences both ways, it
// reads them all again whenever a preference changes (wherever the change was made),
// and it never rebuilds or resets a control the user is editing.
class SettingsPane : public QWidget {
    Q_OBJECT
public:
    explicit SettingsPane(AppSettings &settings, QWidget *parent = nullptr);

    // Reads every value again and shows or hides the rows that depend on them.
    virtual void sync() = 0;
    // Once the change being announced is stored, sync() runs, once for any number of
    // changes in a row.
    void scheduleSync();

protected:

    // `chosen` hears the user's clicks only, never a refresh that sets the state.
    ToggleSwitch *toggle(const QString &text, std::function<void(bool on)> chosen);
    ToggleSwitch *boundToggle(const QString &text, void (AppSettings::*setter)(bool));
    // A picker of every value, shown by `text` and told apart by its stored `raw`
    // form; the user's pick is read back with `fromRaw` and stored with `setter`.
    template <typename Values, typename Text, typename Raw, typename FromRaw, typename Setter>
    QComboBox *boundPicker(const Values &values, Text text, Raw raw, FromRaw fromRaw, Setter setter)
    {
        auto *picker = new QComboBox;
        for (const auto &value : values)
            picker->addItem(text(value), raw(value));
        AppSettings *settings = &m_settings;
        connect(picker, &QComboBox::activated, this, [picker, fromRaw, settings, setter](int index) {
            if (const auto value = fromRaw(picker->itemData(index).toString()))
                std::invoke(setter, *settings, *value);
        });
        return picker;
    }
    QWidget *pickerRow(const QString &label, QComboBox *picker);
    QWidget *recorderRow(GlobalShortcuts &shortcuts, const QString &label, const QString &name,
                         ShortcutRecorder *&recorder);
    SliderRow *boundSlider(const QString &label, double minimum, double maximum, double step,
                           std::function<QString(double)> text, int textWidth,
                           void (AppSettings::*setter)(double));

    AppSettings &m_settings;

private:
    QueuedRefresh m_refresh;
};

// True while the widget, or a control inside it, has the keyboard focus: a refresh
// leaves such a control alone.
bool isBeingEdited(const QWidget *widget);

} // namespace vorlune::app
