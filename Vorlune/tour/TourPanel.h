#pragma once

#include "Vorlune/widgets/CompositorCheck.h"

#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <optional>

namespace vorlune::app {

class TourPanelModel;
class TourPanelView;

// What the card asks of the window manager for its native window: the shell fills
// these in, and none asks nothing, as outside an X11 session.
struct TourPanelWindowRequests {
    // Before each showing: on every desktop, above others, never activated.
    std::function<void(quint32 window)> prepareForEveryDesktop;
    // Kept above the given window of this program (the Board's), or no longer.
    std::function<void(quint32 window, std::optional<quint32> owner)> keepAbove;
    // Where the window manager left the window under the other all the same: asks
    // again to put it on top, and says whether it asked.
    std::function<bool(quint32 window, quint32 other)> raiseAboveAgain;
    // Whether a compositor keeps the card's corners see-through, asked at each showing.
    CompositorCheck compositor;
};

// The floating window of the tour card. It never takes the keyboard focus, is
// never activated, floats above other windows and shows on every desktop; a
// click on its buttons acts at once while another program keeps the focus.
class TourPanel : public QWidget {
    Q_OBJECT
public:
    explicit TourPanel(TourPanelModel &model, TourPanelWindowRequests windowRequests = {});

    TourPanelView &view() const { return *m_view; }
    // Shows the card without activating it, on every desktop.
    void present();
    // Kept above the given window of this program (the Board's), or no longer: asked
    // now and again each time that window is drawn anew (mapped, or uncovered where
    // the card stood), since a window manager stacks a window it maps above the
    // others of its layer and keeps a window transient only for one it already
    // manages. Where the card is found under that window all the same, the window
    // manager is asked again to put it on top.
    void keepAbove(QWindow *window);

    static constexpr double cornerRadius = 14;

signals:
    // The window manager left the window at another size than its content's.
    void sizeLost();
    // The user dragged the card to a place of their own.
    void draggedByUser();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    static constexpr int sizeAskLimit = 3;
    // Times the card is put on top again for each showing of the window it keeps above:
    // a window manager that keeps it under is not asked forever.
    static constexpr int raiseAskLimit = 4;

    void standAbove();

    TourPanelView *m_view;
    QPointer<QWindow> m_above;
    TourPanelWindowRequests m_windowRequests;
    int m_sizeAsks = 0; // since the content last changed
    int m_raiseAsks = 0; // since the window it keeps above was given
};

} // namespace vorlune::app
