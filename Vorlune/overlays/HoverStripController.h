#pragma once

#include "Vorlune/overlays/OverlayServices.h"
#include "Vorlune/overlays/StripPanel.h"
#include "core/catalog/Desktop.h"
#include "core/spaces/DisplaySource.h"

#include <QObject>
#include <QPoint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace vorlune::app {

// Resting the pointer for a moment in the small area at the top centre of a
// screen drops a strip of the desktops from there; a click on one switches to it,
// and moving away hides the strip again. It follows the pointer movements it is
// given (never polling) and "spaceHover.enabled" / "spaceHover.builtInOnly".
// Main thread only.
class HoverStripController : public QObject {
    Q_OBJECT
public:
    explicit HoverStripController(OverlayServices services, QObject *parent = nullptr);
    ~HoverStripController() override;

    // Every pointer movement, in global coordinates.
    void trackPointer(QPoint at);
    // Screens were added, removed or moved: they are read again, and the strip of
    // a screen that went closes with it.
    void screensChanged();
    // Hides every strip and forgets any rest in progress.
    void stop();

    // The area of a screen where a rest drops the strip.
    static QRect hoverRect(const QRect &screen);
    StripPanel *panel(const QString &screenKey) const;
    bool isShowing() const;

    // The native window of a new panel before it is mapped; none: nothing.
    std::function<void(quint32 window)> prepareWindow;
    // A switch error; none: Toast::show.
    std::function<void(const QString &text, double seconds)> showToast;
    // Runs `task` on the main thread after `seconds` unless `context` is gone by then.
    std::function<void(double seconds, QObject *context, std::function<void()> task)> schedule;

    double dwell = 0.25;
    static constexpr double hideDelay = 0.3;
    static constexpr int hoverWidth = 160;
    static constexpr int hoverHeight = 4;
    static constexpr int keepMargin = 8;
    static constexpr int topGap = 2;

private:
    static QString screenKey(const ScreenInfo &screen);
    const QList<ScreenInfo> &screens();
    void startDwell(const ScreenInfo &screen);
    void dwellFired(const ScreenInfo &screen);
    void scheduleHide(const ScreenInfo &screen);
    void cancelDwell();
    void showStrip(const ScreenInfo &screen);
    void pick(const Desktop &desktop);

    OverlayServices m_services;
    std::optional<QList<ScreenInfo>> m_screens;
    std::map<QString, std::unique_ptr<StripPanel>> m_panels;
    std::optional<QString> m_hoveredScreen;
    QPoint m_pointer;
    bool m_dwellPending = false;
    int m_dwellGeneration = 0;
    int m_hideGeneration = 0;
};

} // namespace vorlune::app
