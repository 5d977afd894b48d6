#pragma once

#include "Vorlune/widgets/DesktopPreview.h"
#include "core/catalog/Desktop.h"
#include "core/common/EditableLine.h"

#include <QPixmap>
#include <QRectF>
#include <QWidget>
#include <functional>
#include <optional>

namespace vorlune::app {

class Caret;

// Everything one tile shows, worked out by the grid from the model and its own
// hover state; the card keeps no state of its own.
struct TileLook {
    Desktop desktop;
    std::optional<int> number; // the jump number, first nine tiles only
    bool selected = false;
    bool hovered = false;     // under the pointer, not selected, no drag
    bool highlighted = false; // linked twin hovered on another display
    bool linkTarget = false;
    std::optional<QString> incomingName; // the desktop dragged in, for "Link with "
    bool showsButtons = false;           // hover buttons: pointer over the tile, no drag, no drop mode
    bool canDelete = false;
    bool showsPencil = false;
    bool faint = false; // the tile's place while it is being dragged
    bool renaming = false;
    EditableLine renameLine;
    std::optional<QString> caption; // the display's name while displays are mixed
    QString linkTooltip;            // "Also on …" for a linked desktop
    double tileWidth = 196;
    double nameSize = 18;
    double appIconSize = 28;
    bool showAppNames = true;
    std::optional<DesktopPreview> preview; // what is on the desktop, once known

    bool operator==(const TileLook &) const = default;
};

// One tile of the Board: the picture card (the desktop's mark on its colour,
// rings for selection, hover and a pending link, jump number, current dot, hover
// buttons) and under it the name area or the rename field. What it shows is drawn
// once per look and size into a picture of its own, so moving, fading or scaling
// the tile only copies that picture.
class DesktopTileCard : public QWidget {
    Q_OBJECT
public:
    explicit DesktopTileCard(QWidget *parent = nullptr);

    void setLook(const TileLook &look);
    const TileLook &look() const { return m_look; }

    // How far the tile has faded in (0: not seen, 1: fully there) while it comes or goes.
    void setFade(double fade);
    double fade() const { return m_fade; }
    // Drawn this much larger about its centre, within its own bounds (the lifted
    // tile): the grid gives it the scaled size.
    void setScale(double scale);
    double scale() const { return m_scale; }
    // The "Link with" badge: shown while the tile is a link target; fades by this.
    bool showsBadge() const { return m_look.linkTarget && m_look.incomingName.has_value(); }
    void setBadgeOpacity(double opacity);
    double badgeOpacity() const { return m_badgeOpacity; }
    // How many times its look has been drawn afresh (moves and fades draw none).
    int renders() const { return m_renders; }
    // Paints the look afresh on any device, past the kept picture: how a review
    // reads the texts the tile shows.
    void paintLookAfresh(QPainter &painter) { paintLook(painter, QRectF(QPointF(), QSizeF(size()) / m_scale)); }

    // Cell size for a Board appearance; every tile of a grid has the same.
    static QSizeF cellSize(double tileWidth, double nameSize, double appIconSize, bool captions,
                           bool appNames = false);
    // What the picture shows, for a screen reader: "Windows of Desktop 2", "Apps on …".
    QString pictureDescription() const;
    QWidget *pictureItem() const { return m_pictureItem; }
    // The names line under the icons: three names and " +n" for the others.
    static QString appNamesText(const QList<AppBadge> &apps);
    // Where the card's picture and its parts are, in the tile's coordinates.
    QRectF pictureRect() const;
    QRectF fullSizeButtonRect() const;
    QRectF deleteButtonRect() const;
    QRectF pencilButtonRect() const;
    QRectF nameRowRect() const;
    // The rename field's text area, inside its border.
    QRectF renameFieldRect() const;

    std::function<void()> onClick;
    std::function<void(bool inside)> onHover;
    std::function<void()> onFullSize;
    std::function<void()> onDelete;
    std::function<void()> onRename;
    std::function<void(QPoint globalPos)> onContextMenu;
    // A press that moved 8 points or more is a drag; points in the tile's parent.
    std::function<void(QPointF location, QPointF startLocation)> onDragChanged;
    std::function<void(QPointF location)> onDragEnded;

    static constexpr double dragDistance = 8;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool event(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    double lookScale() const { return m_look.tileWidth / 196.0; }
    QFont nameFont() const;
    double nameWidth() const;
    void placeCaret();

    void paintLook(QPainter &painter, const QRectF &bounds);
    void paintNumber(QPainter &painter, int number);
    void paintBadge(QPainter &painter, const QString &name);
    void paintPicture(QPainter &painter, const QRectF &picture);
    void paintApps(QPainter &painter, double top);

    TileLook m_look;
    QPixmap m_drawn; // the look drawn at the tile's unscaled size; null when it must be drawn again
    int m_renders = 0;
    double m_fade = 1;
    double m_scale = 1;
    double m_badgeOpacity = 0;
    QString m_badgeName; // the desktop of the last badge, kept while it fades out
    Caret *m_caret;
    QWidget *m_pictureItem;
    std::optional<QPointF> m_pressedAt;
    std::optional<QPointF> m_dragStart; // in the parent, while a drag runs
};

} // namespace vorlune::app
