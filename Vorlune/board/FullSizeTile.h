#pragma once

#include "core/catalog/Desktop.h"

#include <QWidget>
#include <functional>
#include <optional>

namespace vorlune::app {

class Caret;
class DesktopWindowsModel;
class QuickSwitcherModel;

// One desktop shown large over the Board: its name (renamed in place), its
// picture and the keys that act on it. Present while the model's expanded key
// names a listed desktop; a click on the dimmed backdrop puts it away.
class FullSizeTile : public QWidget {
    Q_OBJECT
public:
    explicit FullSizeTile(QuickSwitcherModel &model, QWidget *parent = nullptr);

    std::optional<Desktop> desktop() const;
    // Where the window count, applications and pictures come from.
    void setWindows(DesktopWindowsModel *windows);
    // The picture shown: the full-size one, else the larger one; null for the placeholder.
    QImage shownPicture() const;
    // "1 window", "0 windows", "3 windows".
    static QString windowCountText(int count);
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

    QRectF shownPictureRect() const;
    void askForFullPicture();

    QuickSwitcherModel &m_model;
    DesktopWindowsModel *m_windows = nullptr;
    std::optional<QString> m_askedFor; // the expanded key a full-size picture was asked for
    Caret *m_caret;
};

} // namespace vorlune::app
