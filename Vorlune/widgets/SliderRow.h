#pragma once

#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QSlider;

namespace vorlune::app {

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

// "240 pt": the value made whole by dropping its fraction, a blank and the unit;
// "—" for a value that has no whole number (not finite, or beyond an int).
QString wholeValueText(double value, const QString &unit);

} // namespace vorlune::app
