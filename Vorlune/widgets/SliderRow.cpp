/*
 * Maps a slider of whole positions onto a range of doubles: position p stands for minimum + p *
 * step. A user's move updates the text and goes out as valueChosen; setValue() comes in the other
 * way with the slider's signals blocked.
 */
#include "Vorlune/widgets/SliderRow.h"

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
    // Checked before the cast, because converting a double beyond int's range is undefined.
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
    // Rounding absorbs binary error: 0 to 0.3 in steps of 0.1 divides to just under 3, and
    // truncation would lose the last step. The step must not be zero.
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
    // This also silences the handler that writes the text, so the text is set by hand below.
    const QSignalBlocker blocker(m_slider);
    int position = 0;
    // Clamping would let a NaN through to the cast; infinities are caught by the clamp, which runs
    // before the conversion to int.
    if (std::isnan(value))
        position = 0;
    else
        position = static_cast<int>(std::clamp(std::round((value - m_minimum) / m_step), 0.0,
                                               double(m_slider->maximum())));
    m_slider->setValue(position);
    // The text shows the value as given, not the snapped one: 12 on a range of 0 to 10 reads as
    // 12, while value() returns 10.
    m_valueText->setText(m_text(value));
}

double SliderRow::value() const
{
    return m_minimum + m_slider->value() * m_step;
}

} // namespace vorlune::app

#include "moc_SliderRow.cpp"
