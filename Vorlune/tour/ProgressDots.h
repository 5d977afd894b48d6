#pragma once

#include <QWidget>

namespace vorlune::app {

// One dot per tour step: the ones before the current step faint teal, the
// current one larger and teal, the ones after it fainter still.
class ProgressDots : public QWidget {
    Q_OBJECT
public:
    // `current` counts from 1; at least one dot is drawn.
    ProgressDots(int current, int total, QWidget *parent = nullptr);

    int current() const { return m_current; }
    int total() const { return m_total; }
    QSize sizeHint() const override;

    static constexpr double dotDiameter = 6;
    static constexpr double currentDiameter = 7;
    static constexpr double gap = 5;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_current;
    int m_total;
};

} // namespace vorlune::app
