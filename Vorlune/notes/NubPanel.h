#pragma once

#include <QString>
#include <QWidget>
#include <functional>

namespace vorlune::app {

// The narrow tab labelled "Note" that stands for a docked note at the screen edge. A
// press anywhere on it opens the note again; it never takes the keyboard.
class NubPanel : public QWidget {
    Q_OBJECT
public:
    explicit NubPanel(QString key);
    ~NubPanel() override;

    const QString &key() const { return m_key; }

    std::function<void()> onOpen;

    static constexpr QSize nubSize{24, 120};
    static constexpr double cornerRadius = 8;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QString m_key;
};

} // namespace vorlune::app
