#pragma once

#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <optional>

namespace vorlune::app {

class TourPanelModel;

// The tour card drawn from its model: the step counter and close mark, the
// step's title with its instruction, a note or a check mark, what the step waits
// for, and the progress dots with Skip or Done. While the Board is open it is
// one line. Pressing anywhere but on a button and moving drags the card.
class TourPanelView : public QWidget {
    Q_OBJECT
public:
    explicit TourPanelView(TourPanelModel &model, QWidget *parent = nullptr);

    // The current content; replaced (and the old one deleted later) on every change.
    QWidget *content() const { return m_content; }

    static constexpr int cardWidth = 380;
    static constexpr int totalSteps = 6;
    // A press must move this far before the card follows the pointer.
    static constexpr int dragThreshold = 3;

signals:
    // The content changed; the card's window may fit itself to it.
    void contentChanged();
    // The user dragged the card to a place of their own.
    void draggedByUser();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void rebuild();
    QWidget *buildFull();
    QWidget *buildCompact();

    struct DragStart {
        QPoint mouse;
        QPoint origin;
    };

    TourPanelModel &m_model;
    QPointer<QWidget> m_content;
    std::optional<QPoint> m_pressedAt;
    std::optional<DragStart> m_drag;
};

} // namespace vorlune::app
