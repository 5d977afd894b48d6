#pragma once

#include <QImage>
#include <QSet>
#include <QString>
#include <QTextDocument>

namespace vorlune::app {

// The text of a note panel. An image named by a path rather than inlined as a
// data URI (pasted HTML, a hand-edited note) is shown only from the note's own
// folder, from a regular file of a bounded size, and is read off the main
// thread: the note shows at once and the picture joins it when read. Nothing
// else on the disk is ever opened for it.
class NoteTextDocument final : public QTextDocument {
    Q_OBJECT

public:
    explicit NoteTextDocument(QObject *parent = nullptr) : QTextDocument(parent) {}

    // The folder of the note shown; empty: no image file is read at all.
    void setNoteFolder(const QString &folder) { m_noteFolder = folder; }
    const QString &noteFolder() const { return m_noteFolder; }

    // What an image shows until its picture is read, and for good when it may not
    // be read or is no picture: a transparent pixel, kept out of the saved text.
    static const QImage &standIn();
    static bool isStandIn(const QImage &image) { return image.cacheKey() == standIn().cacheKey(); }

signals:
    // An image read from the note's folder has joined the text.
    void imageLoaded(const QUrl &name);

protected:
    QVariant loadResource(int type, const QUrl &name) override;

private:
    QString m_noteFolder;
    QSet<QUrl> m_requested;
};

} // namespace vorlune::app
