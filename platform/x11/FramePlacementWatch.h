#pragma once

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QPoint>
#include <QSize>
#include <optional>
#include <xcb/xcb.h>

namespace vorlune::x11 {

// Keeps the toolkit's idea of where each framed window of Vorlune's stands in
// step with where the window manager put it. icewm can move a framed window (a
// prompt it places on a monitor) without the notice of the move that a client is
// owed, or with a notice of another place; the toolkit then maps every point of
// the window wrongly: what it reports to assistive tools and what opens beside a
// button land away from what the user sees. The watch follows the moves of each
// frame and, where a window stands elsewhere than its last notice said, sends the
// window the notice it was owed.
class FramePlacementWatch : public QAbstractNativeEventFilter {
public:
    // Watches the application's own connection; does nothing on another platform.
    FramePlacementWatch();
    ~FramePlacementWatch() override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    struct Placement {
        xcb_window_t frame = XCB_NONE;
        // The last place and size the toolkit was told of.
        std::optional<QPoint> told;
        QSize size;
    };

    void follow(xcb_window_t client, xcb_window_t parent);
    void configured(const xcb_configure_notify_event_t &event, bool synthetic);
    void check(xcb_window_t client);
    std::optional<QPoint> realPlace(xcb_window_t client) const;
    static bool isOwnWindow(xcb_window_t window);

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = XCB_NONE;
    QHash<xcb_window_t, Placement> m_clients;
    QHash<xcb_window_t, xcb_window_t> m_frames;
};

} // namespace vorlune::x11
