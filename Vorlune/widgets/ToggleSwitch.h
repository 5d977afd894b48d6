#pragma once

#include <QAbstractButton>

namespace vorlune::app {

// An on/off switch with its label on the left and the switch on the right, as the
// rows of the settings window show their Boolean preferences.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(const QString &text, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    static constexpr int trackWidth = 34;
    static constexpr int trackHeight = 20;
};

} // namespace vorlune::app
