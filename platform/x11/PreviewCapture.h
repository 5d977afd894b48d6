#pragma once

#include <QImage>
#include <optional>

struct xcb_connection_t;

namespace vorlune::x11 {

// Takes the picture of one window as it is shown now, one pixel per point and
// without its frame. Windows on other desktops are not shown, so they have no
// picture: the caller keeps the last one taken while their desktop was shown.
class PreviewCapture {
public:
    explicit PreviewCapture(xcb_connection_t *connection) : m_connection(connection) {}

    static constexpr int maximumSide = 8192;

    std::optional<QImage> imageForWindow(quint32 window);

private:
    xcb_connection_t *m_connection;
};

} // namespace vorlune::x11
