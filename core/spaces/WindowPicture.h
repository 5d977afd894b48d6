#pragma once

#include <QByteArray>
#include <QSize>

namespace vorlune {

// One window's picture as it was last shown, scaled down: 32-bit pixels
// (0xAARRGGBB, premultiplied), rows of width × 4 bytes, top row first.
struct WindowPicture {
    QSize size;
    QByteArray pixels;

    bool operator==(const WindowPicture &) const = default;

    qsizetype byteCount() const { return pixels.size(); }
    bool isValid() const
    {
        return size.width() > 0 && size.height() > 0 && pixels.size() == qsizetype(size.width()) * size.height() * 4;
    }
};

} // namespace vorlune
