#include "Vorlune/notes/NoteTextDocument.h"

#include "core/tracking/NoteImageFiles.h"

#include <QCoreApplication>
#include <QImage>
#include <QPointer>
#include <QThreadPool>
#include <QUrl>

namespace vorlune::app {

QVariant NoteTextDocument::loadResource(int type, const QUrl &name)
{
    if (type != QTextDocument::ImageResource)
        return {};
    if (name.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0)
        return QTextDocument::loadResource(type, name);
    const QString text = name.toString();
    if (m_noteFolder.isEmpty() || m_requested.contains(name) || !noteimagefiles::allowedPath(m_noteFolder, text))
        return {};
    m_requested.insert(name);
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
    return {};
}

} // namespace vorlune::app
