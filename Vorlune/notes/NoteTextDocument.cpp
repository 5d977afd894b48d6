#include "Vorlune/notes/NoteTextDocument.h"

#include "core/tracking/NoteImageFiles.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QPointer>
#include <QThreadPool>
#include <QUrl>

namespace vorlune::app {

namespace {

bool isPicture(const QVariant &resource)
{
    if (resource.userType() == QMetaType::QPixmap)
        return !resource.value<QPixmap>().isNull();
    if (resource.userType() == QMetaType::QImage)
        return !resource.value<QImage>().isNull();
    return false;
}

} // namespace

const QImage &NoteTextDocument::standIn()
{
    static const QImage image = [] {
        QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
        pixel.fill(Qt::transparent);
        return pixel;
    }();
    return image;
}

QVariant NoteTextDocument::loadResource(int type, const QUrl &name)
{
    if (type != QTextDocument::ImageResource)
        return {};
    // Qt's layout opens an image it is given no picture for by its name as it
    // stands, an absolute path or a path from the working directory: every image
    // is given one, the stand-in when its own cannot be had.
    if (name.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0) {
        const QVariant inlined = QTextDocument::loadResource(type, name);
        if (isPicture(inlined))
            return inlined;
        // Qt keeps what it decoded, and would go to the disk with it next time.
        addResource(type, name, standIn());
        return standIn();
    }
    // Each name is weighed once: the layout asks again at every paint.
    if (m_noteFolder.isEmpty() || m_requested.contains(name))
        return standIn();
    m_requested.insert(name);
    const QString text = name.toString();
    if (!noteimagefiles::allowedPath(m_noteFolder, text))
        return standIn();
    const QPointer<NoteTextDocument> self(this);
    const QString folder = m_noteFolder;
    QThreadPool::globalInstance()->start([self, folder, name, text] {
        const auto bytes = noteimagefiles::read(folder, text);
        const QImage image = bytes ? QImage::fromData(*bytes) : QImage();
        if (image.isNull())
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, name, image] {
                if (!self)
                    return;
                self->addResource(QTextDocument::ImageResource, name, image);
                self->markContentsDirty(0, self->characterCount());
                emit self->imageLoaded(name);
            },
            Qt::QueuedConnection);
    });
    return standIn();
}

} // namespace vorlune::app

#include "moc_NoteTextDocument.cpp"
