#pragma once

#include <QTimer>
#include <QWidget>

namespace vorlune::app {

// The blinking caret after typed Board text. It keeps its place while hidden so
// the text never moves, and only a caret on screen blinks: one timer, stopped
// when the caret goes away.
class Caret : public QWidget {
    Q_OBJECT
public:
    explicit Caret(bool on, QWidget *parent = nullptr);

    bool isOn() const { return m_on; }
    void setOn(bool on);
    bool isBlinking() const { return m_timer.isActive(); }

    static constexpr int blinkMs = 550;
    QSize sizeHint() const override { return QSize(2, 22); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    bool m_on;
    QTimer m_timer;
};

} // namespace vorlune::app
