/*
 * Builds what the Board shows of each desktop: window count, applications and a thumbnail, plus a
 * larger picture on request. refresh() lists the windows, or reuses the last listing, and makes
 * first thumbnails from cached pictures; when captureShown() reports back, composeLater() makes
 * them again on a queue with one thread. Results return through the application object and are
 * taken only while m_generation is unchanged, so a newer refresh() discards them. m_captures
 * records what each thumbnail was made from, which lets unchanged ones be reused and tells
 * requestFullPreview() which windows to draw.
 */
#include "Vorlune/board/DesktopWindowsModel.h"

#include "Vorlune/board/PreviewComposer.h"
#include "Vorlune/state/ApplicationLookup.h"
#include "core/common/MapLookup.h"
#include "core/spaces/WindowPictureSource.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <algorithm>

namespace vorlune::app {

namespace {

// Reads the window list once for however many questions a refresh asks of it.
class ReadOnceWindowSource : public WindowSource {
public:
    explicit ReadOnceWindowSource(WindowSource &source) : m_source(source) {}

    QList<DesktopWindow> windows() override { return readWindows().value_or(QList<DesktopWindow>{}); }
    std::optional<QList<DesktopWindow>> readWindows() override
    {
        // A flag apart from m_windows, since a failed read is also an empty optional: it is
        // remembered like a good one and not tried again.
        if (!m_read) {
            m_windows = m_source.readWindows();
            m_read = true;
        }
        return m_windows;
    }
    // Answers are kept by window id for the life of this object, which is a single refresh, so
    // they cannot go stale across refreshes.
    QList<quint64> spacesOfWindow(quint32 window) override
    {
        const auto found = m_spaces.constFind(window);
        if (found != m_spaces.cend())
            return *found;
        return *m_spaces.insert(window, m_source.spacesOfWindow(window));
    }

private:
    WindowSource &m_source;
    bool m_read = false;
    std::optional<QList<DesktopWindow>> m_windows;
    QHash<quint32, QList<quint64>> m_spaces;
};

// The picture as an image over the same bytes, which it keeps alive.
QImage imageOf(const WindowPicture &picture)
{
    // The image owns this heap copy: the cleanup function deletes it when the last QImage sharing
    // the data goes. Rows are 4 bytes a pixel without padding, so a picture 100 pixels wide has a
    // stride of 400.
    auto *bytes = new QByteArray(picture.pixels);
    return QImage(
        reinterpret_cast<const uchar *>(bytes->constData()), picture.size.width(), picture.size.height(),
        picture.size.width() * 4, QImage::Format_ARGB32_Premultiplied,
        [](void *info) { delete static_cast<QByteArray *>(info); }, bytes);
}

QImage composed(const QList<PreviewWindow> &pictures, const QRectF &frame, const QSizeF &size, double scale)
{
    auto bitmap = PreviewComposer::compose(pictures, frame, size, scale);
    if (!bitmap)
        return {};
    // Makes Qt draw the bitmap at its size in points: 400 pixels at scale 2 cover 200 points.
    bitmap->setDevicePixelRatio(scale);
    return *bitmap;
}

} // namespace

DesktopWindowsModel::DesktopWindowsModel(WindowSource &windows, WindowPictureSource *pictures,
                                         ApplicationLookup &applications, qint32 ownPid, QObject *parent)
    : QObject(parent), m_windows(windows), m_pictures(pictures), m_applications(applications), m_ownPid(ownPid)
{
    // With one thread, compositions run one at a time in the order they were started.
    m_queue.setMaxThreadCount(1);
}

DesktopWindowsModel::~DesktopWindowsModel()
{
    // Jobs still waiting are dropped and the running one is waited for. A result it has already
    // posted finds its QPointer null and does nothing.
    m_queue.clear();
    m_queue.waitForDone();
    if (m_pictures)
        m_pictures->setHeldElsewhere(this, 0);
}

// Tells the picture source how many bytes of images this model holds, under its own pointer as the
// key. It has to run after each change of m_previews or m_fullPreviews, or the reported figure
// falls behind.
void DesktopWindowsModel::countHeld()
{
    if (!m_pictures)
        return;
    qsizetype bytes = 0;
    for (const DesktopPreview &preview : std::as_const(m_previews))
        bytes += preview.thumbnail.sizeInBytes();
    for (const QImage &picture : std::as_const(m_fullPreviews))
        bytes += picture.sizeInBytes();
    m_pictures->setHeldElsewhere(this, bytes);
}

std::optional<DesktopPreview> DesktopWindowsModel::preview(const QString &spaceKey) const
{
    return valueFor(m_previews, spaceKey);
}

// None means the last refresh did not cover the key or could not read the windows; 0 means the
// desktop was read and has no windows.
std::optional<int> DesktopWindowsModel::windowCount(const QString &spaceKey) const
{
    const auto found = m_previews.constFind(spaceKey);
    if (found == m_previews.cend())
        return std::nullopt;
    return found->windowCount;
}

// Counts and applications are filled in whatever `capture` says; without it the thumbnails are
// null. With `shown` false the work ends after the thumbnails made from the cache, and no new
// capture is asked for.
void DesktopWindowsModel::refresh(const QList<DisplayDesktops> &displays, bool capture, double scale,
                                  const QRectF &displayFrame, bool shown)
{
    // Raised before anything else, so that results still under way from an earlier refresh no
    // longer match and are dropped on arrival.
    const qint64 generation = ++m_generation;
    // A scale below 1 is raised to 1, so 0.5 becomes 1 while 2 stays 2. When the value changes,
    // emptying m_captures leaves picture() nothing to compare with, and every thumbnail is
    // composed anew.
    const double newScale = std::max(scale, 1.0);
    if (newScale != m_scale)
        m_captures.clear(); // nothing composed at the old scale is kept
    m_scale = newScale;
    if (!m_fullPreviews.isEmpty()) {
        m_fullPreviews.clear();
        countHeld();
        emit fullPreviewsChanged();
    }

    QHash<QString, SpaceId> spaceOfKey;
    QList<SpaceId> spaces;
    for (const DisplayDesktops &section : displays) {
        for (const Desktop &desktop : section.desktops) {
            // The first desktop with a space key supplies the space id; repeats are skipped, so a
            // space is not asked for twice on their account.
            if (spaceOfKey.contains(desktop.spaceKey))
                continue;
            spaceOfKey.insert(desktop.spaceKey, desktop.space.id);
            spaces.append(desktop.space.id);
        }
    }

    // Asked before the windows are read: a change while they are read is seen next time.
    const std::optional<quint64> changes = m_pictures ? m_pictures->windowChanges() : std::nullopt;
    QHash<QString, DesktopPreview> previews;
    QHash<QString, QList<DesktopWindow>> windowsOfKey;
    // The last listing is reused only if the change number is known and equal and the keys still
    // map to the same spaces. With m_listedAt at 7, a 7 reuses it and an 8 reads again; an unknown
    // number always reads.
    if (changes && changes == m_listedAt && spaceOfKey == m_listedSpaces) {
        previews = m_listed;
        windowsOfKey = m_listedWindows;
    } else {
        ReadOnceWindowSource source(m_windows);
        // Counts take every window, of any size, so a desktop with only small windows
        // is never offered as empty; applications and pictures take the window index's.
        const auto counts = WindowIndex::windowCountsBySpace(source, spaces, m_ownPid);
        if (counts) {
            const auto bySpace = WindowIndex::windowsBySpace(source, spaces, m_ownPid);
            for (auto it = spaceOfKey.cbegin(); it != spaceOfKey.cend(); ++it) {
                const auto listed = bySpace.find(it.value());
                windowsOfKey.insert(it.key(), listed == bySpace.end() ? QList<DesktopWindow>{} : listed->second);
                DesktopPreview preview;
                const auto counted = counts->find(it.value());
                preview.windowCount = counted == counts->end() ? 0 : counted->second;
                previews.insert(it.key(), preview);
            }
        }
        // After a failed read no number is kept, so the next refresh cannot mistake the empty
        // listing for a current one.
        m_listedAt = counts ? changes : std::nullopt;
        m_listedSpaces = spaceOfKey;
        m_listed = previews;
        m_listedWindows = windowsOfKey;
    }
    // Applications are looked up on every refresh, kept list or not: an icon read
    // since the last one shows at once.
    for (auto it = previews.begin(); it != previews.end(); ++it) {
        const QList<DesktopWindow> windows = windowsOfKey.value(it.key());
        for (const WindowOwner &owner : WindowIndex::owners(windows)) {
            // A pid of 0 does not identify a process, so such owners must match by name as well;
            // for other owners the pid is enough.
            const auto first = std::find_if(windows.begin(), windows.end(), [&](const DesktopWindow &w) {
                return w.ownerPid == owner.pid && (owner.pid != 0 || w.ownerName == owner.name);
            });
            const auto said = m_pictures ? m_pictures->application(first->id) : std::nullopt;
            const ApplicationLookup::Application app = m_applications.application(said, owner.name);
            // Each process of an application (two xterms) is one application to the user.
            const bool listed = std::any_of(it->apps.cbegin(), it->apps.cend(),
                                            [&](const AppBadge &badge) { return badge.name == app.name; });
            if (!listed)
                it->apps.append(AppBadge{owner.pid, app.name, app.icon});
        }
    }

    const bool pictures = capture && m_pictures && !m_pictures->problem();
    // What the cache holds now makes the first thumbnails; those of the windows
    // shown now follow off the main thread.
    const Captures captures = pictures ? capturesFor(windowsOfKey, displayFrame) : Captures{};
    // Must run before m_captures and m_previews are replaced, as it compares the new captures with
    // those to find thumbnails it can reuse. Afterwards only bounds, ids and serials are kept,
    // which is enough for the next comparison and lets the pixels go.
    picture(previews, captures, m_captures, m_previews, m_scale);
    m_captures = withoutImages(captures);
    if (previews != m_previews) {
        m_previews = previews;
        countHeld();
        emit previewsChanged();
    }
    if (!pictures || !shown)
        return;
    QPointer<DesktopWindowsModel> self(this);
    // The callback only posts to the application object; the model is looked at in the posted
    // call, where both its existence and the generation are checked.
    m_pictures->captureShown([self, generation, windowsOfKey, displayFrame] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, generation, windowsOfKey, displayFrame] {
                if (self && self->m_generation == generation)
                    self->composeLater(generation, windowsOfKey, displayFrame);
            },
            Qt::QueuedConnection);
    });
}

DesktopWindowsModel::Captures DesktopWindowsModel::capturesFor(const QHash<QString, QList<DesktopWindow>> &windows,
                                                               const QRectF &frame) const
{
    Captures captures;
    // No capture ever has an empty frame, which fittedSize() relies on when it divides by the
    // aspect.
    if (!m_pictures || frame.width() <= 0 || frame.height() <= 0)
        return captures;
    for (auto it = windows.cbegin(); it != windows.cend(); ++it) {
        Capture capture{frame, {}};
        // Only the first windowsPerPicture windows are considered, and those without a stored
        // picture are left out. A desktop left with none gets no entry, and picture() then gives
        // it a null thumbnail.
        for (const DesktopWindow &window : it->mid(0, windowsPerPicture)) {
            if (const auto stored = m_pictures->cache().stored(window.id))
                capture.windows.append({window.bounds, window.id, stored->serial, imageOf(stored->picture)});
        }
        if (!capture.windows.isEmpty())
            captures.insert(it.key(), capture);
    }
    return captures;
}

DesktopWindowsModel::Captures DesktopWindowsModel::withoutImages(Captures captures)
{
    for (Capture &capture : captures) {
        for (CapturedWindow &window : capture.windows)
            window.image = QImage();
    }
    return captures;
}

// Windows are compared in order and number, so the same windows in another order count as
// different. A window stored under serial 4 before and 5 now makes its desktop's thumbnail be
// composed again.
bool DesktopWindowsModel::sameCapture(const Capture &one, const Capture &other)
{
    // A picture is the same while the cache holds it under the same serial: every
    // picture stored takes a new one.
    return one.frame == other.frame
        && std::equal(one.windows.cbegin(), one.windows.cend(), other.windows.cbegin(), other.windows.cend(),
                      [](const CapturedWindow &a, const CapturedWindow &b) {
                          return a.bounds == b.bounds && a.window == b.window && a.serial == b.serial;
                      });
}

// Works on its arguments alone, which lets refresh() call it directly and composeLater() call it
// on the queue's thread.
void DesktopWindowsModel::picture(QHash<QString, DesktopPreview> &previews, const Captures &captures,
                                  const Captures &before, const QHash<QString, DesktopPreview> &made, double scale)
{
    for (auto it = previews.begin(); it != previews.end(); ++it) {
        const auto capture = captures.constFind(it.key());
        if (capture == captures.cend()) {
            it->thumbnail = QImage();
            continue;
        }
        const auto old = before.constFind(it.key());
        const auto was = made.constFind(it.key());
        const bool same = old != before.cend() && was != made.cend() && sameCapture(*old, *capture);
        // A null thumbnail is not reused even for the same capture, so a composition that failed
        // is tried again.
        if (same && !was->thumbnail.isNull()) {
            it->thumbnail = was->thumbnail;
            continue;
        }
        QList<PreviewWindow> windows;
        for (const CapturedWindow &window : capture->windows)
            windows.append({window.bounds, window.image});
        it->thumbnail = composed(windows, capture->frame, thumbnailSize, scale);
    }
}

void DesktopWindowsModel::composeLater(qint64 generation, QHash<QString, QList<DesktopWindow>> windows, QRectF frame)
{
    QPointer<DesktopWindowsModel> self(this);
    // Everything the job needs is copied here, before it starts; on the queue's thread `self` is
    // only passed along, not followed. `before` and `made` describe the first thumbnails, so only
    // desktops whose captures differ from those are composed again.
    const Captures captures = capturesFor(windows, frame);
    const Captures before = m_captures;
    const QHash<QString, DesktopPreview> made = m_previews;
    const double scale = m_scale;
    m_queue.start([self, generation, captures, before, made, scale] {
        QHash<QString, DesktopPreview> pictured = made;
        picture(pictured, captures, before, made, scale);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, generation, captures = withoutImages(captures), pictured = std::move(pictured)] {
                if (!self || self->m_generation != generation)
                    return;
                // Stored even when the previews turn out equal, so that the serials stay in step
                // with the thumbnails.
                self->m_captures = captures;
                if (pictured != self->m_previews) {
                    self->m_previews = pictured;
                    self->countHeld();
                    emit self->previewsChanged();
                }
            },
            Qt::QueuedConnection);
    });
}

// The largest size with the frame's proportions that fits in `size`. A 1600 by 1000 frame has
// aspect 1.6: in 800 by 400 the full width would need a height of 500, so the answer is 640 by
// 400; in 800 by 600 it is 800 by 500.
QSizeF DesktopWindowsModel::fittedSize(const QRectF &frame, const QSizeF &size)
{
    const double aspect = frame.width() / std::max(frame.height(), 1.0);
    const double height = size.width() / aspect;
    if (size.height() < height)
        return QSizeF(aspect * size.height(), size.height());
    return QSizeF(size.width(), height);
}

void DesktopWindowsModel::requestFullPreview(const QString &spaceKey, const QSizeF &size)
{
    // Only desktops with a capture from the current previews can be enlarged. The negated
    // comparisons also turn away a size that is not a number.
    const auto capture = m_captures.constFind(spaceKey);
    if (m_fullPreviews.contains(spaceKey) || capture == m_captures.cend() || !(size.width() > 0)
        || !(size.height() > 0))
        return;
    // The windows of the thumbnail, as the cache pictures them now; a window whose
    // picture has gone from it since is left out.
    QList<PreviewWindow> windows;
    for (const CapturedWindow &window : capture->windows) {
        if (const auto picture = m_pictures ? m_pictures->cache().picture(window.window) : std::nullopt)
            windows.append({window.bounds, imageOf(*picture)});
    }
    if (windows.isEmpty())
        return;
    const QSizeF fitted = fittedSize(capture->frame, size);
    QPointer<DesktopWindowsModel> self(this);
    const qint64 generation = m_generation;
    const double scale = m_scale;
    m_queue.start([self, generation, scale, fitted, spaceKey, windows, frame = capture->frame] {
        const QImage picture = composed(windows, frame, fitted, scale);
        // Nothing is stored for a failed composition, so a later request for the same desktop can
        // try again.
        if (picture.isNull())
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, generation, spaceKey, picture] {
                if (!self || self->m_generation != generation)
                    return;
                self->m_fullPreviews.insert(spaceKey, picture);
                self->countHeld();
                emit self->fullPreviewsChanged();
            },
            Qt::QueuedConnection);
    });
}

void DesktopWindowsModel::waitForIdle()
{
    // The order matters: finished jobs have posted their results by now, and processing events
    // then delivers them.
    m_queue.waitForDone();
    QCoreApplication::processEvents();
}

} // namespace vorlune::app

#include "moc_DesktopWindowsModel.cpp"
