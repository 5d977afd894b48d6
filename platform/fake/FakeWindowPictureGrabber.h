#pragma once

#include "core/spaces/WindowPictureCache.h"
#include "core/spaces/WindowPictureGrabber.h"

#include <QHash>
#include <QSet>
#include <cstring>

namespace vorlune::fake {

// Windows whose "contents" are one colour each; holding takes the colour as it is
// at that moment, as a named off-screen pixmap keeps what the window last drew.
class FakeWindowPictureGrabber : public WindowPictureGrabber {
public:
    QHash<quint32, quint32> colours; // what each window draws now
    QHash<quint32, QSize> sizes;     // each window's size; 100 × 50 when not given
    QSet<quint32> refused;           // windows the window system will not keep
    QSet<quint32> followed;
    QHash<quint32, quint32> held;    // window → colour held
    int grabs = 0;
    int holdBatches = 0; // calls of holdAll()

    static WindowPicture picture(QSize size, quint32 colour)
    {
        const QSize stored = WindowPictureCache::storedSize(size);
        QByteArray pixels(qsizetype(stored.width()) * stored.height() * 4, Qt::Uninitialized);
        for (qsizetype at = 0; at < pixels.size(); at += 4)
            std::memcpy(pixels.data() + at, &colour, 4);
        return WindowPicture{stored, pixels};
    }
    static quint32 colourOf(const WindowPicture &picture)
    {
        quint32 colour = 0;
        std::memcpy(&colour, picture.pixels.constData(), 4);
        return colour;
    }

    bool follow(quint32 window) override
    {
        if (refused.contains(window))
            return false;
        followed.insert(window);
        return true;
    }
    void unfollow(quint32 window) override { followed.remove(window); }
    bool hold(quint32 window) override
    {
        if (!followed.contains(window))
            return false;
        held.insert(window, colours.value(window));
        return true;
    }
    QSet<quint32> holdAll(const QList<quint32> &windows) override
    {
        ++holdBatches;
        return WindowPictureGrabber::holdAll(windows);
    }
    void release(quint32 window) override { held.remove(window); }
    std::optional<WindowPicture> grab(quint32 window) override
    {
        if (!held.contains(window))
            return std::nullopt;
        ++grabs;
        return picture(sizes.value(window, QSize(100, 50)), held.value(window));
    }
};

} // namespace vorlune::fake
