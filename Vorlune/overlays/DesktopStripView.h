#pragma once

#include "core/catalog/Desktop.h"

#include <QList>
#include <QRectF>
#include <QWidget>
#include <optional>

namespace vorlune::app {

// The measures of one kind of desktop strip.
struct DesktopStripStyle {
    double rowPadding = 8;
    double cornerRadius = 12;
    double chipPaddingX = 8;
    double chipPaddingY = 6;
    double nameWidth = 120;
    double currentTint = 0.35;
    double otherTint = 0.12;
    bool clickable = true;
};

// A row of desktop chips on a dark rounded background: each chip has the
// desktop's mark and name, tinted with its stored colour; the current desktop has
// a teal outline and a stronger tint, the chosen one (if any) an amber outline.
// A clickable strip reports the chip clicked; the other kind lets clicks through.
class DesktopStripView : public QWidget {
    Q_OBJECT
public:
    // The strip dropped from the top of a screen by resting the pointer there.
    static const DesktopStripStyle hoverStyle;
    // The strip offered while a window is dragged: chosen by sliding, never clicked.
    static const DesktopStripStyle dragStyle;

    explicit DesktopStripView(const DesktopStripStyle &style, QWidget *parent = nullptr);

    void setDesktops(const QList<Desktop> &desktops);
    const QList<Desktop> &desktops() const { return m_desktops; }
    void setSelectedKey(const std::optional<QString> &key);
    const std::optional<QString> &selectedKey() const { return m_selectedKey; }

    QSize sizeHint() const override;
    // Each chip's rectangle, in the order of the desktops.
    QList<QRectF> chipRects() const;
    std::optional<Desktop> desktopAt(QPointF point) const;

    static constexpr double spacing = 6;
    static constexpr double glyphSize = 13;
    static constexpr double glyphGap = 3;

signals:
    void picked(const vorlune::Desktop &desktop);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QFont nameFont() const;
    QString shownName(const Desktop &desktop) const;
    QSizeF chipSize(const Desktop &desktop) const;

    DesktopStripStyle m_style;
    QList<Desktop> m_desktops;
    std::optional<QString> m_selectedKey;
    std::optional<QString> m_pressedKey;
};

} // namespace vorlune::app
