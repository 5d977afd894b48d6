/*
 * Fetches selection contents as a state machine driven by X events. A queued read first asks the
 * owner for its target list, then for one matching target, whose bytes come whole or in INCR
 * pieces; both ways meet in m_pieces, where answered() decodes them. Success, refusal, timeout and
 * a lost connection all end in finish(), which resets the state, posts the callback and lets the
 * next read begin. One window and one property serve every read, so just one can be under way at a
 * time.
 */
#include "platform/x11/X11SelectionReader.h"

#include "platform/x11/Xcb.h"

#include <QHash>
#include <QImage>
#include <QMimeData>
#include <QSocketNotifier>
#include <QStringDecoder>
#include <QTimer>
#include <cstdlib>
#include <xcb/xcb.h>

namespace vorlune::x11 {

namespace {

// The names of the targets that give each format, the best first.
const QList<QByteArray> &targetsOf(const QString &format)
{
    static const QList<QByteArray> html{"text/html"};
    // The UTF-8 names come ahead of STRING, which can carry Latin-1 text only.
    static const QList<QByteArray> text{"UTF8_STRING", "text/plain;charset=utf-8", "text/plain;charset=UTF-8",
                                        "STRING", "TEXT", "text/plain"};
    static const QList<QByteArray> pictures{"image/png", "image/bmp", "image/jpeg", "image/gif"};
    static const QList<QByteArray> uris{"text/uri-list"};
    static const QList<QByteArray> none;
    if (format == QLatin1String("text/html"))
        return html;
    if (format == QLatin1String("text/plain"))
        return text;
    // Any image type accepts all the picture targets: a request for image/png may be met with a
    // JPEG, which answered() decodes to the same kind of image.
    if (format.startsWith(QLatin1String("image/")))
        return pictures;
    if (format == QLatin1String("text/uri-list"))
        return uris;
    return none;
}

// Text a program sends may end with the NUL its own strings end with.
QByteArray withoutEndingNuls(QByteArray bytes)
{
    while (bytes.endsWith('\0'))
        bytes.chop(1);
    return bytes;
}

} // namespace

struct X11SelectionReader::Atoms {
    xcb_atom_t clipboard = XCB_NONE;
    xcb_atom_t targets = XCB_NONE;
    xcb_atom_t incr = XCB_NONE;
    xcb_atom_t property = XCB_NONE;
    // Every target of targetsOf(), by name.
    QHash<QByteArray, xcb_atom_t> byName;
};

// One queued request. While the step is not idle, the front of m_reads is the read under way; its
// format stays empty until the owner's target list has been matched.
struct X11SelectionReader::Read {
    Selection selection;
    QStringList formats;
    quint32 time;
    // Limits the target list, a value sent whole, and the sum of the pieces alike.
    qsizetype largest;
    Done done;
    // The format the target asked for gives.
    QString format;
};

X11SelectionReader::X11SelectionReader(const QByteArray &displayName, QObject *parent) : QObject(parent)
{
    // Made before the connection is tried, because finish() stops this timer even for a reader
    // that never connected.
    m_bound = new QTimer(this);
    m_bound->setSingleShot(true);
    m_bound->setInterval(answerBound);
    connect(m_bound, &QTimer::timeout, this, [this] { finish(Outcome::nothing); });
    xcb_connection_t *connection = xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), nullptr);
    // xcb_connect() returns an object even when it fails, and that object must be released too.
    // m_connection then stays null, and start() ends each read with nothing.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    m_connection = connection;
    m_atoms = std::make_unique<Atoms>();
    QList<QByteArray> names{"CLIPBOARD", "TARGETS", "INCR", "_VORLUNE_PASTE"};
    // One format for each list in targetsOf(). A list not reached from here would get no atoms, so
    // its targets would never match an offer.
    for (const char *format : {"text/html", "text/plain", "image/png", "text/uri-list"})
        names += targetsOf(QString::fromLatin1(format));
    const QList<xcb_atom_t> atoms = xcb::internAtoms(m_connection, names);
    m_atoms->clipboard = atoms.value(0);
    m_atoms->targets = atoms.value(1);
    m_atoms->incr = atoms.value(2);
    m_atoms->property = atoms.value(3);
    // The first four names are the fixed atoms taken above, so the targets begin at index 4 with
    // text/html.
    for (qsizetype i = 4; i < names.size(); ++i)
        m_atoms->byName.insert(names[i], atoms.value(i));
    // A window of its own, never shown, to which owners send what they are asked for;
    // a transfer in pieces comes as changes of its property.
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    m_window = xcb_generate_id(m_connection);
    const quint32 mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(m_connection);
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11SelectionReader::readEvents);
}

X11SelectionReader::~X11SelectionReader()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

void X11SelectionReader::read(Selection selection, const QStringList &formats, quint32 time, qsizetype largest,
                              Done done)
{
    // Two calls in a row post a single start: the second finds two reads queued and waits for
    // finish() to reach it. The start is posted rather than called, so the callback cannot run
    // inside read().
    m_reads.push_back(std::make_unique<Read>(Read{selection, formats, time, largest, std::move(done), {}}));
    if (m_step == Step::idle && m_reads.size() == 1)
        QMetaObject::invokeMethod(this, &X11SelectionReader::start, Qt::QueuedConnection);
}

quint32 X11SelectionReader::selectionAtom(Selection selection) const
{
    // PRIMARY is predefined by the protocol and needs no interning. m_atoms exists only with a
    // connection, so the caller checks that first.
    return selection == Selection::clipboard ? m_atoms->clipboard : xcb_atom_t(XCB_ATOM_PRIMARY);
}

void X11SelectionReader::start()
{
    // A read() made between finish() and its posted callback can post a second start; whichever
    // runs while a read is under way stops here.
    if (m_step != Step::idle || m_reads.empty())
        return;
    if (!m_connection || xcb_connection_has_error(m_connection)) {
        finish(Outcome::nothing);
        return;
    }
    const Read &read = *m_reads.front();
    const xcb_atom_t selection = selectionAtom(read.selection);
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, selection), nullptr);
    const bool owned = owner && owner->owner != XCB_NONE;
    std::free(owner);
    if (!owned) {
        finish(Outcome::nothing);
        return;
    }
    // What an earlier read left on the window, and the answers it got too late.
    xcb_delete_property(m_connection, m_window, m_atoms->property);
    m_step = Step::targets;
    m_target = m_atoms->targets;
    xcb_convert_selection(m_connection, m_window, selection, m_target, m_atoms->property, read.time);
    xcb_flush(m_connection);
    m_bound->start();
    // Waiting for the owner reply may have moved events from the socket into xcb's queue, where
    // the notifier does not see them.
    readEvents();
}

void X11SelectionReader::readEvents()
{
    if (!m_connection)
        return;
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
        // The top bit marks an event sent by another client, as selection owners send
        // SelectionNotify; without the mask those would not match.
        const quint8 type = event->response_type & 0x7f;
        if (type == XCB_SELECTION_NOTIFY) {
            const auto *notify = reinterpret_cast<const xcb_selection_notify_event_t *>(event);
            // An answer for another target than the one now asked for belongs to an earlier
            // request and is passed over.
            if (notify->requestor == m_window && (m_step == Step::targets || m_step == Step::data)
                && notify->target == m_target)
                selectionNotified(notify->property);
        } else if (type == XCB_PROPERTY_NOTIFY) {
            // Only new values count: takeProperty() deletes the property after reading it, and
            // that deletion is reported here as well.
            const auto *notify = reinterpret_cast<const xcb_property_notify_event_t *>(event);
            if (notify->window == m_window && notify->atom == m_atoms->property
                && notify->state == XCB_PROPERTY_NEW_VALUE && m_step == Step::pieces)
                pieceArrived();
        }
        std::free(event);
    }
    // A closed socket stays readable, so the notifier would fire without end if left enabled.
    if (xcb_connection_has_error(m_connection)) {
        m_notifier->setEnabled(false);
        if (m_step != Step::idle)
            finish(Outcome::nothing);
    }
}

// Returns false only when the server gives no reply; a value over the limit returns true with
// tooLarge set, and is deleted from the window all the same.
bool X11SelectionReader::takeProperty(QByteArray &value, quint32 &type, bool &tooLarge)
{
    value.clear();
    tooLarge = false;
    // In parts of a megabyte, each reply being kept whole in memory meanwhile.
    constexpr quint32 longsAtOnce = 256 * 1024;
    // The offset counts 32-bit units, not bytes. A value of 2.5 MiB takes three requests, at 0,
    // 262144 and 524288, with 1.5 MiB, 0.5 MiB and then nothing left after them.
    for (quint32 offset = 0;; offset += longsAtOnce) {
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            m_connection,
            xcb_get_property(m_connection, 0, m_window, m_atoms->property, XCB_GET_PROPERTY_TYPE_ANY, offset,
                             longsAtOnce),
            nullptr);
        if (!reply)
            return false;
        type = reply->type;
        const int length = xcb_get_property_value_length(reply);
        const quint32 after = reply->bytes_after;
        if (length > 0)
            value.append(static_cast<const char *>(xcb_get_property_value(reply)), length);
        std::free(reply);
        // What is read plus what remains is the full size, so the first reply already settles it:
        // with a limit of 1,000,000 bytes, a 3 MiB value stops after one part.
        if (value.size() + qsizetype(after) > m_reads.front()->largest) {
            tooLarge = true;
            break;
        }
        if (after == 0 || length <= 0)
            break;
    }
    // Frees the property for the next answer and, in a transfer by pieces, asks the owner for the
    // next one.
    xcb_delete_property(m_connection, m_window, m_atoms->property);
    xcb_flush(m_connection);
    return true;
}

void X11SelectionReader::selectionNotified(quint32 property)
{
    Read &read = *m_reads.front();
    if (property == XCB_NONE) {
        // Refused.
        finish(Outcome::nothing);
        return;
    }
    QByteArray value;
    quint32 type = XCB_NONE;
    bool tooLarge = false;
    if (!takeProperty(value, type, tooLarge)) {
        finish(Outcome::nothing);
        return;
    }
    if (m_step == Step::targets) {
        QList<xcb_atom_t> offered;
        if (type == XCB_ATOM_ATOM && !tooLarge) {
            for (qsizetype at = 0; at + 4 <= value.size(); at += 4)
                offered.append(*reinterpret_cast<const quint32 *>(value.constData() + at));
        }
        // The caller's order of formats wins over the owner's, then the order in targetsOf(). For
        // HTML before plain text, an owner offering STRING and UTF8_STRING is asked for
        // UTF8_STRING.
        for (const QString &format : std::as_const(read.formats)) {
            for (const QByteArray &name : targetsOf(format)) {
                const xcb_atom_t atom = m_atoms->byName.value(name, XCB_NONE);
                if (atom != XCB_NONE && offered.contains(atom)) {
                    read.format = format;
                    m_target = atom;
                    break;
                }
            }
            if (!read.format.isEmpty())
                break;
        }
        if (read.format.isEmpty()) {
            finish(Outcome::nothing);
            return;
        }
        // The timer is not restarted here, so the target list and the first answer with data share
        // one bound.
        m_step = Step::data;
        xcb_convert_selection(m_connection, m_window, selectionAtom(read.selection), m_target, m_atoms->property,
                              read.time);
        xcb_flush(m_connection);
        return;
    }
    if (tooLarge) {
        finish(Outcome::tooLarge);
        return;
    }
    if (type == m_atoms->incr) {
        // The owner sends it in pieces, each once the last one is taken (which deleting
        // the property says); the value is at least how long the whole is.
        const quint32 atLeast = value.size() >= 4 ? *reinterpret_cast<const quint32 *>(value.constData()) : 0;
        // The announced size is a lower bound, so a transfer that must exceed the limit is given
        // up before any piece is gathered.
        if (qsizetype(atLeast) > read.largest) {
            finish(Outcome::tooLarge);
            return;
        }
        // takeProperty() has already asked for the first piece by deleting the property, but its
        // event is polled only after this returns, so the step is set in time.
        m_step = Step::pieces;
        m_pieces.clear();
        m_bound->start();
        return;
    }
    m_pieces = value;
    m_type = type;
    answered();
}

void X11SelectionReader::pieceArrived()
{
    QByteArray piece;
    quint32 type = XCB_NONE;
    bool tooLarge = false;
    if (!takeProperty(piece, type, tooLarge)) {
        finish(Outcome::nothing);
        return;
    }
    // Each piece may fit while the sum does not: 900,000 bytes gathered and 200,000 more exceed a
    // limit of 1,000,000.
    if (tooLarge || m_pieces.size() + piece.size() > m_reads.front()->largest) {
        finish(Outcome::tooLarge);
        return;
    }
    // The type is kept from pieces with content, so the empty last one does not replace it.
    // Restarting the timer gives each piece the full bound, however long the whole transfer takes.
    if (!piece.isEmpty()) {
        m_pieces += piece;
        m_type = type;
        m_bound->start();
        return;
    }
    // An empty piece ends the transfer.
    answered();
}

void X11SelectionReader::answered()
{
    const QString format = m_reads.front()->format;
    const QByteArray bytes = withoutEndingNuls(std::exchange(m_pieces, {}));
    auto data = std::make_unique<QMimeData>();
    if (format == QLatin1String("text/html")) {
        // The decoder follows a byte order mark or the charset the HTML declares; it is invalid
        // when Qt does not support that charset, and the bytes are then read as UTF-8.
        QStringDecoder decoder = QStringDecoder::decoderForHtml(bytes);
        const QString html = decoder.isValid() ? QString(decoder(bytes)) : QString::fromUtf8(bytes);
        if (!html.isEmpty())
            data->setHtml(html);
    } else if (format == QLatin1String("text/plain")) {
        // Goes by the type the owner put on the data, not the target asked for, since TEXT leaves
        // the encoding to the owner. Byte 0xE9 is é as STRING but malformed as UTF-8.
        const QString text = m_type == XCB_ATOM_STRING ? QString::fromLatin1(bytes) : QString::fromUtf8(bytes);
        if (!text.isEmpty())
            data->setText(text);
    } else if (format.startsWith(QLatin1String("image/"))) {
        if (const QImage picture = QImage::fromData(bytes); !picture.isNull())
            data->setImageData(picture);
    } else if (!bytes.isEmpty()) {
        data->setData(format, bytes);
    }
    if (data->formats().isEmpty())
        finish(Outcome::nothing);
    else
        finish(Outcome::received, std::move(data));
}

void X11SelectionReader::finish(Outcome outcome, std::unique_ptr<QMimeData> data)
{
    m_bound->stop();
    m_step = Step::idle;
    m_pieces.clear();
    if (m_reads.empty())
        return;
    // Taken off the queue before the callback runs, so a read() made meanwhile is not counted
    // behind a finished one.
    std::shared_ptr<Read> read(std::move(m_reads.front()));
    m_reads.pop_front();
    // The lambda's own captures are const; through the shared pointer the data can still be moved
    // out to the callback.
    auto came = std::make_shared<std::unique_ptr<QMimeData>>(std::move(data));
    // Told from the event loop: whoever is told may ask again at once.
    QMetaObject::invokeMethod(
        this,
        [this, read, outcome, came] {
            if (read->done)
                read->done(outcome, std::move(*came));
            // Comes after the callback, so a read asked for inside it is already queued and can
            // begin here.
            start();
        },
        Qt::QueuedConnection);
}

} // namespace vorlune::x11
