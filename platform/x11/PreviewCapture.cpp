/*
 * Fetches one window's pixels from the X server and returns them as an image that owns its memory.
 * A window that is gone, not viewable, too large or of another depth gives nullopt before any
 * pixels are requested.
 */
#include "platform/x11/PreviewCapture.h"

#include <cstdlib>
#include <xcb/xcb.h>

namespace vorlune::x11 {

std::optional<QImage> PreviewCapture::imageForWindow(quint32 window)
{
    if (!m_connection || xcb_connection_has_error(m_connection))
        return std::nullopt;
    // Both requests go out before either reply is awaited, so they cost one round trip instead of
    // two.
    const auto geometryCookie = xcb_get_geometry(m_connection, window);
    const auto attributesCookie = xcb_get_window_attributes(m_connection, window);
    xcb_get_geometry_reply_t *geometry = xcb_get_geometry_reply(m_connection, geometryCookie, nullptr);
    xcb_get_window_attributes_reply_t *attributes =
        xcb_get_window_attributes_reply(m_connection, attributesCookie, nullptr);
    const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    const int width = geometry ? geometry->width : 0;
    const int height = geometry ? geometry->height : 0;
    const int depth = geometry ? geometry->depth : 0;
    std::free(geometry);
    std::free(attributes);
    // GetImage fails on a window that is not viewable. The side limit bounds a reply to 8192 x
    // 8192 x 4 bytes, 256 MiB.
    if (!viewable || width <= 0 || height <= 0 || width > maximumSide || height > maximumSide
        || (depth != 24 && depth != 32))
        return std::nullopt;

    // The window can vanish after the check above; taking the error here keeps it out of the
    // connection's event queue.
    xcb_generic_error_t *error = nullptr;
    xcb_get_image_reply_t *image = xcb_get_image_reply(
        m_connection,
        xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, quint16(width), quint16(height), ~0u),
        &error);
    std::free(error);
    if (!image)
        return std::nullopt;
    std::optional<QImage> result;
    // A 100 x 50 window needs 20000 bytes; with fewer, result stays empty.
    const qint64 length = xcb_get_image_data_length(image);
    // Depths 24 and 32 travel as 32 bits per pixel on every server this runs on;
    // anything shorter is not read.
    if (length >= qint64(width) * height * 4) {
        const QImage view(xcb_get_image_data(image), width, height, width * 4,
                          depth == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        // The view only borrows the reply's memory, so the pixels must be copied before the reply
        // is freed.
        result = view.copy();
        if (depth == 24) {
            // The server leaves the unused top byte 0; Qt takes it as alpha when drawing.
            for (int y = 0; y < height; ++y) {
                auto *line = reinterpret_cast<quint32 *>(result->scanLine(y));
                for (int x = 0; x < width; ++x)
                    line[x] |= 0xFF000000u;
            }
        }
    }
    std::free(image);
    return result;
}

} // namespace vorlune::x11
