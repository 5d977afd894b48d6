#pragma once

#include <QString>
#include <QWidget>

namespace vorlune::app {

// One key name drawn as a small key cap: monospaced, in a faintly filled and
// outlined rounded box.
class KeyCap : public QWidget {
    Q_OBJECT
public:
    explicit KeyCap(QString label, QWidget *parent = nullptr);

    const QString &label() const { return m_label; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr double horizontalPadding = 6;
    static constexpr double verticalPadding = 1.5;
    static constexpr double cornerRadius = 5;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
};

} // namespace vorlune::app
