#pragma once

#include "core/spaces/WindowPicture.h"

#include <QList>
#include <QSet>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace vorlune {

// The last picture of each window, kept so that desktops which are not shown
// (whose windows are unmapped) still have pictures. Pictures are stored scaled
// down, and the whole cache stays within a byte budget, which also pays for what
// is made from the pictures and kept elsewhere (the Board's thumbnails): when a
// new picture does not fit, the pictures refreshed longest ago go first. Shared
// by the capture thread, which stores, and the Board, which reads; every call
// takes one lock.
class WindowPictureCache {
public:
    // 16 desktops × 10 maximised 1920×1080 windows take 160 × 384×216×4 bytes, about 53 MB.
    static constexpr qsizetype defaultBudget = 64 * 1024 * 1024;
    static constexpr int largestWidth = 384;
    static constexpr int largestHeight = 240;

    explicit WindowPictureCache(qsizetype budget = defaultBudget) : m_budget(budget) {}

    // The size a picture of a window of `size` is stored at: within the largest
    // picture, aspect kept, never enlarged, at least one pixel each way.
    static QSize storedSize(QSize size);
    // The picture of a window's contents of `size` (32-bit pixels, 0xAARRGGBB
    // premultiplied, rows `stride` bytes apart) at its stored size, each pixel the
    // mean of those it covers; `opaque` contents (a window without alpha) come
    // out opaque whatever their top byte.
    static WindowPicture scaledDown(const uchar *pixels, QSize size, qsizetype stride, bool opaque);

    // Replaces the window's picture; a picture larger than the whole budget, or
    // not well formed, is not kept (and the old one goes too: it is out of date).
    void store(quint32 window, WindowPicture picture);
    std::optional<WindowPicture> picture(quint32 window) const;
    // The window's picture with the number it was stored under: every store takes
    // a higher number, so whoever drew a picture can tell a newer one from it
    // without keeping its pixels (which would outlive the budget).
    struct Stored {
        WindowPicture picture;
        quint64 serial = 0;
    };
    std::optional<Stored> stored(quint32 window) const;
    // The window is gone: X11 gives its id to the next window, which must not
    // show this one's picture.
    void evict(quint32 window);
    // Every window not in `windows` is gone.
    void keepOnly(const QSet<quint32> &windows);
    // What `holder` made from the pictures and keeps now takes `bytes` (0: nothing);
    // the pictures refreshed longest ago go until all of it fits the budget.
    void setHeldElsewhere(const void *holder, qsizetype bytes);
    qsizetype heldElsewhere() const;

    qsizetype byteCount() const;
    qsizetype count() const;
    qsizetype budget() const { return m_budget; }

private:
    struct Entry {
        WindowPicture picture;
        quint64 serial = 0;
    };
    void evictLocked(quint32 window);
    // Evicts the pictures refreshed longest ago until `room` more bytes fit.
    void makeRoomLocked(qsizetype room);

    const qsizetype m_budget;
    mutable std::mutex m_lock;
    std::unordered_map<quint32, Entry> m_entries;
    qsizetype m_bytes = 0;
    quint64 m_serial = 0;
    std::unordered_map<const void *, qsizetype> m_elsewhere;
    qsizetype m_elsewhereBytes = 0;
};

} // namespace vorlune
