#pragma once

#include "core/catalog/Desktop.h"

#include <QWidget>
#include <functional>
#include <optional>

namespace vorlune::app {

class Caret;
class QuickSwitcherModel;

// One desktop shown large over the Board: its name (renamed in place), its
// picture and the keys that act on it. Present while the model's expanded key
// names a listed desktop; a click on the dimmed backdrop puts it away.
class FullSizeTile : public QWidget {
    Q_OBJECT
public:
    explicit FullSizeTile(QuickSwitcherModel &model, QWidget *parent = nullptr);

    std::optional<Desktop> desktop() const;
    QRectF pictureRect() const;
    QRectF nameRect() const;

    std::function<void(const Desktop &)> onSwitch;

    static inline const QString placeholderText = QStringLiteral("No picture for this desktop");

    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;

private:
    QRectF columnRect() const;
    QFont nameFont() const;

    QuickSwitcherModel &m_model;
    Caret *m_caret;
};

} // namespace vorlune::app
