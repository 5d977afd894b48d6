#pragma once

#include <QWidget>

namespace vorlune::app {

class BoardModel;

// Stands in for the search field while a dragged window is being carried over
// the Board: it names the desktop the window would go to.
class BoardDropHeader : public QWidget {
    Q_OBJECT
public:
    explicit BoardDropHeader(BoardModel &model, QWidget *parent = nullptr);

    // The sentence as shown; the desktop's name is bold in the drawing.
    QString sentence() const;
    QSize sizeHint() const override;

    static inline const QString idleText = QStringLiteral("Drop the window on a desktop");
    static inline const QString releaseText = QStringLiteral("Release to move the window to ");

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<QString> targetName() const;

    BoardModel &m_model;
};

} // namespace vorlune::app
