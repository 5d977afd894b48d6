#pragma once

#include "Vorlune/widgets/FrameTicker.h"
#include "core/catalog/Desktop.h"

#include <QWidget>
#include <functional>
#include <optional>

namespace vorlune::app {

class Caret;
class DesktopWindowsModel;
class BoardModel;

// One desktop shown large over the Board: its name (renamed in place), its
// picture and the keys that act on it. Present while the model's expanded key
// names a listed desktop; a click on the dimmed backdrop puts it away. It fades
// in as it comes and out as it goes, letting clicks through while it goes.
class FullSizeTile : public QWidget {
    Q_OBJECT
public:
    explicit FullSizeTile(BoardModel &model, QWidget *parent = nullptr);

    std::optional<Desktop> desktop() const;
    // Where the window count, applications and pictures come from.
    void setWindows(DesktopWindowsModel *windows);
    // The picture shown: the full-size one, else the larger one; null for the placeholder.
    QImage shownPicture() const;
    // "1 window", "0 windows", "3 windows".
    static QString windowCountText(int count);
    QRectF pictureRect() const;
    // Where the picture is drawn: the picture's own shape within pictureRect().
    QRectF shownPictureRect() const;
    // The mark, name, count and applications as one block over the picture, as wide as it.
    QRectF headerRect() const;
    QRectF nameRect() const;
    // The window count, right of the name; empty without a count.
    QRectF countRect() const;
    // The application icons drawn, right of the count; those that do not fit are left out.
    QList<QRectF> appIconRects() const;

    std::function<void(const Desktop &)> onSwitch;
    // Where the Board's own header (the search field) ends, in this widget's
    // coordinates: the view is laid out below it. None: from the top.
    std::function<double()> contentTop;

    // The clock the fades run on; the system clock until set.
    void setClock(std::shared_ptr<Clock> clock) { m_ticker.setClock(std::move(clock)); }
    // 0 while it has not begun to come, 1 once it is fully there.
    double fade() const { return m_fade; }
    static constexpr double fadeDuration = 0.2;

    static inline const QString placeholderText = QStringLiteral("No picture for this desktop");

    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;

private:
    // The desktop shown: the expanded one, or while fading out the one that was.
    std::optional<Desktop> shownDesktop() const;
    void fadeTo(double to);
    bool frame();
    QRectF columnRect() const;
    double pictureHeight() const;
    QFont nameFont() const;
    QFont countFont() const;
    void askForFullPicture();

    BoardModel &m_model;
    DesktopWindowsModel *m_windows = nullptr;
    std::optional<QString> m_askedFor; // the expanded key a full-size picture was asked for
    Caret *m_caret;
    std::optional<Desktop> m_last; // the desktop last shown, painted while it fades out
    double m_fade = 0;
    double m_fadeFrom = 0;
    double m_fadeTo = 0;
    double m_fadeStart = 0;
    FrameTicker m_ticker;
};

} // namespace vorlune::app
