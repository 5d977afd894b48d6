#pragma once

#include "core/spaces/DesktopControl.h"
#include "core/switching/DesktopRearranger.h"
#include "core/switching/OverviewDriving.h"

#include <QObject>
#include <functional>
#include <memory>

namespace vorlune {

// The desktop overview where the window manager has none: an overview that
// exists only inside Vorlune. Opening and closing set a flag; its bar is one
// "Desktop N" thumbnail per desktop along the top of the screen; the pointer,
// presses and drags are Vorlune's own and never reach another program. What a
// real overview would do on a remove action, a drop or the add button is done
// through the window manager's desktop requests, so each desktop keeps its
// windows, name and identity.
class VirtualOverview : public OverviewDriving {
public:
    struct Layout {
        double top = 40;     // below the screen's top edge
        double width = 160;  // wide enough that a drop 60 points past a centre stays on it
        double height = 100;
        double gap = 16;
    };

    // `screenFrame` gives the area all monitors share; `sessionBlocking` the
    // session's reason not to act (locked, not on the console), if any.
    VirtualOverview(std::shared_ptr<DesktopControl> control, std::function<std::optional<QRectF>()> screenFrame,
                          std::function<std::optional<SwitchError>()> sessionBlocking = {});
    ~VirtualOverview() override;

    bool canSynthesizeInput() override { return true; }
    bool mruSpacesEnabled() override { return false; }
    std::optional<SwitchError> blockingReason() override;
    bool isOverviewOpen() override { return m_open; }
    std::optional<QRectF> displayFrameForDisplayUuid(const QString &uuid) override;
    void openOverview() override { m_open = true; }
    void closeOverview() override;
    std::optional<QList<SpacesBarButton>> spacesBarButtonsOnDisplayFrame(const QRectF &displayFrame) override;
    bool removeDesktopAt(int index, const QString &expectedTitle, const QRectF &displayFrame) override;
    void moveMouseTo(QPointF point) override { m_pointer = point; }
    void mouseDownAt(QPointF point) override;
    void mouseDragTo(QPointF point) override { m_pointer = point; }
    void mouseUpAt(QPointF point) override;
    QPointF pointerLocation() override { return m_pointer; }
    void warpPointerTo(QPointF point) override { m_pointer = point; }
    // Resumes from the event loop; a pause still running when the driver goes
    // never resumes its caller. Unpaced, a pause lasts only until the window
    // manager shows what the last add, delete or move asked for.
    AsyncTask<void> pauseSeconds(double seconds) override;

    // Whether pauses last as long as the automation asks. This overview draws
    // nothing and never animates, so the live one is unpaced: its steps follow
    // each other at once, and only the window manager's answers are waited for.
    bool paced = true;
    // How often, and how long at most, a pause asks the window manager whether it
    // shows what was asked of it (it answers within milliseconds when well).
    static constexpr int countPollMs = 2;
    static constexpr int countWaitMs = 1000;

    // Ends every pause at once from now on, those under way included; the run
    // that waits in them goes on through its steps without delays.
    void cancelPauses();

    // The one writer of the names pagers show, told of each add, delete and move.
    void keepNamesWith(DesktopNamesKeeper *names) { m_rearranger.keepNamesWith(names); }

    // Adds a desktop, while the overview is open, as its add button would.
    bool pressAddDesktopOnDisplayFrame(std::optional<QRectF> displayFrame);

    Layout layout;

private:
    std::optional<QRectF> matchingScreen(const QRectF &displayFrame);
    QRectF buttonFrame(const QRectF &screen, int index, int count) const;
    std::optional<int> buttonAt(QPointF point);
    std::optional<int> dropSlot(QPointF point);

    std::shared_ptr<DesktopControl> m_control;
    DesktopRearranger m_rearranger;
    std::function<std::optional<QRectF>()> m_screenFrame;
    std::function<std::optional<SwitchError>()> m_sessionBlocking;
    bool m_open = false;
    QPointF m_pointer;
    std::optional<int> m_pressed;
    std::unique_ptr<QObject> m_timerContext;
    bool m_pausesCancelled = false;
};

} // namespace vorlune
