#pragma once

#include "Vorlune/widgets/DesktopPreview.h"
#include "core/catalog/DisplayDesktops.h"
#include "core/spaces/WindowIndex.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QThreadPool>
#include <functional>
#include <memory>
#include <optional>

namespace vorlune {
class WindowPictureSource;
} // namespace vorlune

namespace vorlune::app {

class ApplicationLookup;

// What is on each desktop a Board surface shows. A refresh reads the window list
// and publishes applications and counts at once, with thumbnails composed from
// the window-picture cache; the windows shown now are pictured again off the main
// thread and their desktop's thumbnail published once composed. Full-size
// pictures are composed on request from the cache's pictures of the same windows.
// What is ready is kept: the window list is read again only when the picture
// source says a window changed since (or cannot say), and a desktop's thumbnail is
// composed again only when its windows, their places or their pictures changed.
// The model keeps no window picture of its own: what it composed from is noted by
// the cache's serials, so the cache's budget bounds the pictures.
class DesktopWindowsModel : public QObject {
    Q_OBJECT
public:
    DesktopWindowsModel(WindowSource &windows, WindowPictureSource *pictures, ApplicationLookup &applications,
                        qint32 ownPid, QObject *parent = nullptr);
    ~DesktopWindowsModel() override;

    static inline const QSizeF thumbnailSize{176, 110};
    static constexpr int windowsPerPicture = 4;

    // `displayFrame` is the surface's screen in global coordinates, as window bounds are.
    // A Board not `shown` (prepared ahead) gets its thumbnails from the cache only:
    // the windows shown now are pictured when it is shown.
    void refresh(const QList<DisplayDesktops> &displays, bool capture, double scale, const QRectF &displayFrame,
                 bool shown = true);
    void requestFullPreview(const QString &spaceKey, const QSizeF &size);
    // Waits for the work under way; tests and benchmarks only.
    void waitForIdle();

    const QHash<QString, DesktopPreview> &previews() const { return m_previews; }
    std::optional<DesktopPreview> preview(const QString &spaceKey) const;
    const QHash<QString, QImage> &fullPreviews() const { return m_fullPreviews; }
    std::optional<int> windowCount(const QString &spaceKey) const;
    qint64 generation() const { return m_generation; }

    // The size a full-size picture of a frame takes within `size`, aspect kept.
    static QSizeF fittedSize(const QRectF &frame, const QSizeF &size);

signals:
    void previewsChanged();
    void fullPreviewsChanged();

private:
    // One window of a desktop's picture: where it sits, and which of the cache's
    // pictures of it is drawn. The image is held only while it is composed.
    struct CapturedWindow {
        QRectF bounds;
        quint32 window = 0;
        quint64 serial = 0;
        QImage image;
    };
    struct Capture {
        QRectF frame;
        QList<CapturedWindow> windows; // front to back
    };
    using Captures = QHash<QString, Capture>;
    Captures capturesFor(const QHash<QString, QList<DesktopWindow>> &windows, const QRectF &frame) const;
    // The same captures without their images: what is kept once they are composed.
    static Captures withoutImages(Captures captures);
    static bool sameCapture(const Capture &one, const Capture &other);
    // Pictures `previews` from `captures`: a desktop whose capture is the one in
    // `before` keeps its thumbnail of `made`, the others are composed.
    static void picture(QHash<QString, DesktopPreview> &previews, const Captures &captures, const Captures &before,
                        const QHash<QString, DesktopPreview> &made, double scale);
    void composeLater(qint64 generation, QHash<QString, QList<DesktopWindow>> windows, QRectF frame);
    // Tells the picture source what the pictures made here take now.
    void countHeld();

    WindowSource &m_windows;
    WindowPictureSource *m_pictures;
    ApplicationLookup &m_applications;
    qint32 m_ownPid;
    QHash<QString, DesktopPreview> m_previews;
    QHash<QString, QImage> m_fullPreviews;
    Captures m_captures; // what the thumbnails of m_previews were composed from, without images
    // The window list as last read, and the window changes counted when it was.
    std::optional<quint64> m_listedAt;
    QHash<QString, SpaceId> m_listedSpaces;
    QHash<QString, DesktopPreview> m_listed; // counts only: applications are looked up afresh
    QHash<QString, QList<DesktopWindow>> m_listedWindows;
    qint64 m_generation = 0;
    double m_scale = 2.0;
    QThreadPool m_queue; // one thread: work runs in the order started
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace vorlune::app
