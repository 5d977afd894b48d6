#pragma once

#include "Vorlune/overlays/OverlayServices.h"
#include "Vorlune/overlays/StripPanel.h"
#include "core/catalog/Desktop.h"
#include "core/spaces/WindowCarrier.h"

#include <QObject>
#include <QPoint>
#include <functional>
#include <memory>
#include <optional>

namespace vorlune {
class DisplaySource;
class InputMonitor;
} // namespace vorlune

namespace vorlune::app {

// Carries a window to another desktop while the user drags it. When a window
// is dragged by its title bar with the drag modifier held and really follows the
// pointer, the desktops are offered: a strip at the top of the screen chosen by
// sliding sideways, or the Board as a drop target. Letting go over another
// desktop puts the window there, switches to it and focuses the window.
//
// The window manager keeps its own drag: the controller only observes the
// pointer and never sends a press or release of its own, so nothing it does can
// end or start another drag. Main thread only.
class DragToMoveController : public QObject {
    Q_OBJECT
public:
    DragToMoveController(OverlayServices services, WindowCarrier &carrier, QObject *parent = nullptr);
    ~DragToMoveController() override;

    // Follows the input monitor's pointer and modifier reports while
    // "dragToMove.enabled" is on; stop() detaches.
    void start(InputMonitor &input);
    void stop();
    bool isStarted() const { return m_started; }

    // ---- the pointer, as the input monitor reports it ----
    void pressed(QPoint at);
    void moved(QPoint at);
    void released(QPoint at);
    void flagsChanged(quint32 flags);

    // ---- the Board as a drop target; unset: the strip is offered ----
    std::function<void(const QString &displayUuid)> openBoardForDrag;
    std::function<void(QPointF global)> updateBoardDropTarget;
    std::function<std::optional<Desktop>()> takeBoardSelection;

    // After a window landed on another desktop.
    std::function<void(const Desktop &)> onWindowMoved;
    std::function<void(quint32 window)> prepareWindow;
    std::function<void(const QString &text, double seconds)> showToast;
    std::function<void(const QString &line)> log;

    bool isEngaged() const { return m_engaged; }
    bool isPinned() const { return m_pinned; }
    bool isUsingBoard() const { return m_usingBoard; }
    int selectedIndex() const { return m_selectedIndex; }
    const QList<Desktop> &offered() const { return m_desktops; }
    StripPanel *strip() const { return m_strip.get(); }

    static constexpr int checkDistance = 12;
    static constexpr int minimumWindowTravel = 8;
    static constexpr int maximumMismatch = 12;
    static constexpr int travelPerDesktop = 80;
    static constexpr int missLogDistance = 40;
    static constexpr int stripGap = 10;

private:
    bool held() const;
    void queueCheck(QPoint at);
    bool checkEngagement(QPoint at);
    void engage(QPoint at);
    void updateSelection(QPoint at);
    void disengage();
    void carry(const Desktop &desktop, quint32 window);
    void showStrip(QPoint at);
    void write(const QString &line) const;

    OverlayServices m_services;
    WindowCarrier &m_carrier;
    QList<QMetaObject::Connection> m_connections;
    bool m_started = false;
    quint32 m_flags = 0;

    bool m_dragging = false;
    bool m_checkPending = false;
    bool m_pinned = false;
    bool m_engaged = false;
    bool m_usingBoard = false;
    QPoint m_dragStart;
    struct PressTarget {
        CarriedWindow window;
        QPoint pointer;
    };
    std::optional<PressTarget> m_pressTarget;
    std::optional<QString> m_missedReason;
    QList<Desktop> m_desktops;
    int m_startIndex = 0;
    int m_selectedIndex = 0;
    std::unique_ptr<StripPanel> m_strip;
};

} // namespace vorlune::app
