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
        m_keptCurrent = false;
        m_kept = QString();
        if (m_writer.isWriting()) {
            m_stopped = m_stopped || !m_preparing;
            m_writer.cancel();
            m_preparing = false;
            ++m_serial;
        }
        // Before anything else the main thread does: a repaint, a reading from the X server.
        keep();
    });
}

void NoteSaver::keep()
{
    if (!m_document.isModified()) {
        // What shows was handed over last: saved since, or the changes undone.
        m_store.keep(m_key, std::nullopt);
        return;
    }
    if (m_writtenSize < 0 || m_writtenSize > keepCharacters || m_document.blockCount() > keepBlocks)
        return;
    m_writer.start();
    m_writer.advance(std::chrono::hours(1));
    m_kept = taken();
    m_keptCurrent = true;
    m_store.keep(m_key, m_kept);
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

void NoteSaver::save(bool overdue)
{
    stopPreparing();
    if (!m_document.isModified() || m_writer.isWriting())
        return;
    if (m_keptCurrent)
        return hand(m_kept);
    m_writer.start();
    // A note that keeps changing would stop every save written in slices.
    if (overdue && m_stopped)
        return writeRest();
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
    written();
}

void NoteSaver::writeRest()
{
    // The slices already scheduled find nothing left to write.
    ++m_serial;
    m_writer.advance(std::chrono::hours(1));
    written();
}

void NoteSaver::written()
{
    QString html = taken();
    if (std::exchange(m_preparing, false))
        return;
    hand(std::move(html));
}

QString NoteSaver::taken()
{
    QString html = m_writer.takeHtml();
    m_writtenSize = html.size();
    return html;
}

void NoteSaver::saveAtOnce()
{
    stopPreparing();
    if (!m_writer.isWriting()) {
        if (!m_document.isModified())
            return;
        if (m_keptCurrent)
            return hand(m_kept);
        m_writer.start();
    }
    writeRest();
}

void NoteSaver::hand(QString html)
{
    // What the user changes from now on is a change to save again; a write that fails
    // makes the whole text one, for the next save or the end to try again.
    m_document.setModified(false);
    m_stopped = false;
    m_keptCurrent = false;
    m_kept = QString();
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
    emit handed();
}

} // namespace vorlune::app

#include "moc_NoteSaver.cpp"
