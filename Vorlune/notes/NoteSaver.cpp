#include "Vorlune/notes/NoteSaver.h"

#include "core/tracking/NotesStore.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTextDocument>
#include <utility>

namespace vorlune::app {

NoteSaver::NoteSaver(NotesStore &store, QString key, QTextDocument &document, Schedule schedule)
    : QObject(&document)
    , m_store(store)
    , m_key(std::move(key))
    , m_document(document)
    , m_schedule(std::move(schedule))
    , m_writer(document)
{
    connect(&document, &QTextDocument::contentsChanged, this, [this] {
        if (!m_writer.isWriting())
            return;
        m_writer.cancel();
        m_preparing = false;
        ++m_serial;
    });
}

void NoteSaver::prepare()
{
    if (m_writer.isWriting())
        return;
    m_preparing = true;
    m_writer.start();
    writeSlice();
}

void NoteSaver::stopPreparing()
{
    if (!m_preparing)
        return;
    m_preparing = false;
    m_writer.cancel();
    ++m_serial;
}

void NoteSaver::save()
{
    stopPreparing();
    if (!m_document.isModified() || m_writer.isWriting())
        return;
    m_writer.start();
    writeSlice();
}

void NoteSaver::writeSlice()
{
    if (!m_writer.advance(sliceBudget)) {
        m_schedule(std::chrono::milliseconds(0), this, [this, serial = ++m_serial] {
            if (serial == m_serial && m_writer.isWriting())
                writeSlice();
        });
        return;
    }
    QString html = m_writer.takeHtml();
    if (std::exchange(m_preparing, false))
        return;
    hand(std::move(html));
}

void NoteSaver::saveAtOnce()
{
    stopPreparing();
    if (!m_writer.isWriting()) {
        if (!m_document.isModified())
            return;
        m_writer.start();
    }
    ++m_serial;
    m_writer.advance(std::chrono::hours(1));
    hand(m_writer.takeHtml());
}

void NoteSaver::hand(QString html)
{
    // What the user changes from now on is a change to save again; a write that fails
    // makes the whole text one, for the next save or the end to try again.
    m_document.setModified(false);
    m_store.saveContentInBackground(std::move(html), m_key, [self = QPointer<NoteSaver>(this)](bool written) {
        if (written)
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self] {
                if (self)
                    self->m_document.setModified(true);
            },
            Qt::QueuedConnection);
    });
}

} // namespace vorlune::app

#include "moc_NoteSaver.cpp"
