/*
 * Keeps notes on disk, each key's text in a document inside its own ".rtfd" folder and its
 * placement in a ".json" record beside it. Loading moves damaged files aside and holds in m_held
 * the paths it could not read, so that a save never overwrites them. Saves check the folder and
 * the holds first, then write at once or queue the text for a single writer thread. m_writesMutex
 * guards the queue, the kept texts and the writer's flags; m_held has no lock, so the methods that
 * use it must stay on one thread.
 */
#include "core/tracking/NotesStore.h"

#include "core/common/Clock.h"
#include "core/common/StoredFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLocale>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace vorlune {

namespace {

// Letters, marks and numbers of every script stay readable in file names. Punctuation, spaces and
// symbols do not pass, so "/", "." and "%" are always encoded.
bool isAlphanumeric(char32_t codePoint)
{
    switch (QChar::category(codePoint)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

// Takes a value up to 0xFF, as a larger one would index beyond the digits: 0x2F gives "%2F".
void appendEncodedByte(QString &out, unsigned byte)
{
    static const char hex[] = "0123456789ABCDEF";
    out += u'%';
    out += QLatin1Char(hex[byte >> 4]);
    out += QLatin1Char(hex[byte & 0xF]);
}

// UTF-8 bytes of one code point. A lone surrogate gets the bytes of its own value, so it
// is encoded too (and the name then never decodes back to a key).
void appendEncoded(QString &out, char32_t c)
{
    if (c < 0x80) {
        appendEncodedByte(out, c);
    } else if (c < 0x800) {
        appendEncodedByte(out, 0xC0 | (c >> 6));
        appendEncodedByte(out, 0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // The euro sign, U+20AC, gives 0xE2, 0x82 and 0xAC, written "%E2%82%AC". Lone surrogates,
        // 0xD800 to 0xDFFF, come through here too.
        appendEncodedByte(out, 0xE0 | (c >> 12));
        appendEncodedByte(out, 0x80 | ((c >> 6) & 0x3F));
        appendEncodedByte(out, 0x80 | (c & 0x3F));
    } else {
        appendEncodedByte(out, 0xF0 | (c >> 18));
        appendEncodedByte(out, 0x80 | ((c >> 12) & 0x3F));
        appendEncodedByte(out, 0x80 | ((c >> 6) & 0x3F));
        appendEncodedByte(out, 0x80 | (c & 0x3F));
    }
}

// Accepts both cases, although appendEncodedByte() writes capitals; -1 marks a character that is
// no hex digit.
int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The note's text in the bytes, or why they are none as the note panel writes it
// (HTML, as UTF-8). A note may be tens of megabytes: read once, copied never.
std::expected<QString, storedfile::Failure> noteText(const QByteArray &bytes)
{
    // Stateless makes a character cut off at the end of the bytes an error instead of a remainder
    // kept for a next piece. A leading byte order mark is dropped, so "<" can still come first.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    const auto first = std::find_if(text.cbegin(), text.cend(), [](QChar c) { return !c.isSpace(); });
    if (first == text.cend())
        return std::unexpected(QStringLiteral("it is empty"));
    if (decoder.hasError())
        return std::unexpected(QStringLiteral("it is not UTF-8 text"));
    const bool control = std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r' && c != u'\f';
    });
    // Control characters other than tab, line feed, carriage return and form feed point to binary
    // data, even where the bytes happen to be valid UTF-8.
    if (control || *first != u'<')
        return std::unexpected(QStringLiteral("it is not HTML"));
    return text;
}

// Why the folder at `path` cannot hold a note's file, in a reason for that file.
storedfile::Failure folderInTheWayOf(const QString &path, const storedfile::Failure &refusal)
{
    return QStringLiteral("the folder %1 cannot be used: %2").arg(path, refusal);
}

} // namespace

QString NotesStore::defaultDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Vorlune/Notes");
}

NotesStore::NotesStore(QString directory, std::shared_ptr<Clock> clock)
    : m_directory(std::move(directory)), m_clock(clock ? std::move(clock) : Clock::system())
{
    // What the user linked or put in place of the folder is theirs: never looked into.
    if (const storedfile::Failure refusal = storedfile::folderRefusal(m_directory); !refusal.isEmpty()) {
        m_problem = storedfile::Problem{m_directory, refusal, std::nullopt};
        return;
    }
    // The result is not looked at, because the probe below fails when the folder could not be
    // made.
    QDir().mkpath(m_directory);
    removeLeftovers();
    // A folder that takes no new item shows now, not at the first lost note.
    QTemporaryDir probe(m_directory + QStringLiteral("/.probe-XXXXXX"));
    // The probe folder disappears with its object when the constructor ends. One left behind by a
    // crash matches hiddenFolder and goes at a later start.
    if (!probe.isValid()) {
        const QFileInfo info(m_directory);
        const QString reason = info.exists() && !info.isDir() ? QStringLiteral("it is not a folder")
                                                              : probe.errorString();
        m_problem = storedfile::Problem{m_directory, reason, std::nullopt};
    }
}

void NotesStore::removeLeftovers()
{
    // Saves and checks cut short by a crash leave hidden folders and temporaries
    // (earlier versions saved a note's text as a whole new folder); only those older
    // than a minute are surely no save still running.
    static const QRegularExpression hiddenFolder(
        QStringLiteral("^\\..+\\.saving-[A-Za-z0-9]{6}$|^\\.probe-[A-Za-z0-9]{6}$|^.+\\.rtfd\\.replaced$"));
    // No note's own file can match these patterns: fileBase() encodes every dot, so the only dot
    // in a note's name is the one before "rtfd" or "json". "a.json.Xy12Zq" matches, "a.json" does
    // not.
    static const QRegularExpression metaTemporary(QStringLiteral("^.+\\.json\\.[A-Za-z0-9]{6}$"));
    const QDateTime now = m_clock->wallNow();
    const QFileInfoList entries = QDir(m_directory).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo &entry : entries) {
        // A link is removed itself, never what it points to; no save makes one.
        if (entry.isSymLink()) {
            if (hiddenFolder.match(entry.fileName()).hasMatch())
                (void)storedfile::removeTree(entry.absoluteFilePath());
            continue;
        }
        // A modification time in the future gives a negative age and is left alone as well.
        if (entry.lastModified().secsTo(now) < 60)
            continue;
        if (entry.isDir() && hiddenFolder.match(entry.fileName()).hasMatch())
            (void)storedfile::removeTree(entry.absoluteFilePath());
        else if (entry.isFile() && metaTemporary.match(entry.fileName()).hasMatch())
            QFile::remove(entry.absoluteFilePath());
    }
}

// Asked afresh on each call, since the folder can be replaced while the program runs. An empty
// answer means it can be used.
storedfile::Failure NotesStore::folderInTheWay() const
{
    const storedfile::Failure refusal = storedfile::folderRefusal(m_directory);
    return refusal.isEmpty() ? refusal : folderInTheWayOf(m_directory, refusal);
}

// Why `path` must not be read or written, or empty when nothing is held. The hold ends by itself
// once the item is gone, so a user who removes the obstacle can save again without a restart.
storedfile::Failure NotesStore::heldReason(const QString &path)
{
    const auto held = m_held.constFind(path);
    if (held == m_held.cend())
        return {};
    struct stat info {};
    // lstat looks at a link itself, so a link to nowhere still counts as present. Any error other
    // than ENOENT keeps the hold, as the item may still be there.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 && errno == ENOENT) {
        m_held.erase(held);
        return {};
    }
    return *held;
}

// Leaves the item as it is and tells the user once. Until it is gone or forget() drops the hold,
// heldReason() turns away further reads and saves of this path.
void NotesStore::hold(const QString &path, const storedfile::Failure &reason, Item item)
{
    m_held.insert(path, reason);
    tell(storedfile::Problem{path, reason, std::nullopt}, item);
}

// True when the damaged item was moved away and the path is free for a new save. When it cannot be
// moved it is held instead, so the next save does not write over it. The user is told in both
// cases.
bool NotesStore::setAsideDamaged(const QString &path, const storedfile::Failure &damage, Item item,
                                 const QString &startedWith)
{
    const auto aside = storedfile::setAside(path, m_clock->wallNow());
    if (!aside) {
        hold(path, damage + QStringLiteral("; could not move it aside: ") + aside.error(), item);
        return false;
    }
    tell(storedfile::Problem{path, damage, *aside}, item, startedWith);
    return true;
}

// For a key whose files go away or move. A hold left behind would speak of an item that is no
// longer there, and a kept text would be written back under the old key by writeKept().
void NotesStore::forget(const QString &key)
{
    for (const QString &path : {contentUrl(key), documentUrl(key), metaUrl(key)})
        m_held.remove(path);
    std::lock_guard guard(m_writesMutex);
    m_kept.erase(key);
}

void NotesStore::tell(const storedfile::Problem &problem, Item item, const QString &startedWith) const
{
    if (!onProblem)
        return;
    if (item == Item::text)
        onProblem(problem.title(QStringLiteral("Your note")),
                  problem.detail(startedWith.isEmpty() ? QStringLiteral("an empty note") : startedWith));
    else
        onProblem(problem.title(QStringLiteral("Where your note sits")),
                  problem.detail(QStringLiteral("the note hidden, at its usual place")));
}

// Different keys give different names, because "%" is itself encoded, and no key can name a place
// outside the folder: "../x" becomes "%2E%2E%2Fx", and "a b" becomes "a%20b". keyFromFileBase()
// reverses it.
QString NotesStore::fileBase(const QString &key)
{
    QString out;
    out.reserve(key.size());
    for (qsizetype i = 0; i < key.size();) {
        const QChar unit = key[i];
        qsizetype length = 1;
        char32_t codePoint = unit.unicode();
        // A surrogate pair is classified as the one character it stands for and copied or encoded
        // whole; each half alone would count as a lone surrogate.
        if (unit.isHighSurrogate() && i + 1 < key.size() && key[i + 1].isLowSurrogate()) {
            codePoint = QChar::surrogateToUcs4(unit, key[i + 1]);
            length = 2;
        }
        if (!QChar::isSurrogate(codePoint) && isAlphanumeric(codePoint))
            out += QStringView(key).mid(i, length);
        else
            appendEncoded(out, codePoint);
        i += length;
    }
    return out;
}

std::optional<QString> NotesStore::keyFromFileBase(const QString &base)
{
    // Bytes are gathered first and decoded together, because one character can span several
    // escapes: "%E2%82%AC" is three bytes but one sign.
    QByteArray bytes;
    for (qsizetype i = 0; i < base.size(); ++i) {
        if (base[i] != u'%') {
            // Characters left as they were, taken whole (a surrogate pair included).
            qsizetype end = i + 1;
            while (end < base.size() && base[end] != u'%')
                ++end;
            bytes += QStringView(base).mid(i, end - i).toUtf8();
            // The loop's own ++i then lands on the next "%" or on the end.
            i = end - 1;
            continue;
        }
        // An escape needs two more characters: "%2" at the end of the name is refused, "%2F" is
        // taken.
        if (i + 2 >= base.size())
            return std::nullopt;
        const int high = hexValue(base[i + 1]), low = hexValue(base[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes += char(high * 16 + low);
        i += 2;
    }
    // A byte order mark at the start is part of the key, not a mark to drop.
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString key = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return key;
}

// A plain file path rather than a URL, as with the two methods below. Key "a b" has its folder at
// "a%20b.rtfd", its text in documentName inside that, and its placement in "a%20b.json".
QString NotesStore::contentUrl(const QString &key) const
{
    return m_directory + u'/' + fileBase(key) + QStringLiteral(".rtfd");
}

QString NotesStore::documentUrl(const QString &key) const
{
    return contentUrl(key) + u'/' + documentName;
}

QString NotesStore::metaUrl(const QString &key) const
{
    return m_directory + u'/' + fileBase(key) + QStringLiteral(".json");
}

bool NotesStore::hasNote(const QString &key) const
{
    if (!folderInTheWay().isEmpty())
        return false;
    const QFileInfo info(contentUrl(key));
    // exists() follows links and says no for one that leads nowhere. Such a link still occupies
    // the name, and moveKey() must not take it as free.
    return info.exists() || info.isSymLink();
}

QStringList NotesStore::keysWithNotes() const
{
    if (!folderInTheWay().isEmpty())
        return {};
    const QStringList names = QDir(m_directory).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    QStringList keys;
    for (const QString &name : names) {
        if (!name.endsWith(QStringLiteral(".rtfd")))
            continue;
        // Takes off the five characters of ".rtfd". A name that does not decode was not made by
        // fileBase() and is passed over.
        if (auto key = keyFromFileBase(name.chopped(5)))
            keys.append(*key);
    }
    return keys;
}

// The three steps are separate because only the middle one reads the text, and it needs nothing
// from m_held. An empty result stands alike for no note, a held one and a damaged one.
QString NotesStore::loadContent(const QString &key)
{
    const auto file = contentFile(key);
    return file ? takeContent(readContentFile(*file)) : QString();
}

// Settles whether there is a document to read. Problems found on the way are told here, so a
// caller that gets nothing simply shows an empty note.
std::optional<NotesStore::ContentFile> NotesStore::contentFile(const QString &key)
{
    // The folder's problem is told at start, and at each save.
    if (!folderInTheWay().isEmpty())
        return std::nullopt;
    const QString package = contentUrl(key);
    if (!heldReason(package).isEmpty())
        return std::nullopt;
    struct stat info {};
    if (::lstat(QFile::encodeName(package).constData(), &info) != 0) {
        if (errno != ENOENT)
            hold(package, errnoText(errno), Item::text);
        return std::nullopt;
    }
    // A plain file is moved aside, which frees the name for the folder a save needs; other
    // obstacles are held in place below.
    if (S_ISREG(info.st_mode)) {
        setAsideDamaged(package, QStringLiteral("it is a file, where a note keeps a folder"), Item::text);
        return std::nullopt;
    }
    if (const storedfile::Failure refusal = storedfile::folderRefusal(package); !refusal.isEmpty()) {
        hold(package, refusal, Item::text);
        return std::nullopt;
    }
    ContentFile file{documentUrl(key), 0, m_clock->wallNow()};
    if (!heldReason(file.path).isEmpty())
        return std::nullopt;
    // A missing document leaves the size at 0; readContentFile() then gives an empty text, not an
    // error.
    if (::lstat(QFile::encodeName(file.path).constData(), &info) == 0)
        file.size = info.st_size;
    return file;
}

// Uses only what contentFile() gathered, including the time, and reports nothing itself. An error
// with `damaged` false means the bytes could not be had; with `damaged` true they were read but
// are no note.
NotesStore::ContentRead NotesStore::readContentFile(const ContentFile &file)
{
    const auto bytes = storedfile::readAfterTidying(file.path, file.now, contentSizeLimit);
    if (!bytes)
        return {file.path, std::unexpected(bytes.error()), false};
    if (!*bytes)
        return {file.path, QString(), false};
    auto text = noteText(**bytes);
    const bool damaged = !text.has_value();
    return {file.path, std::move(text), damaged};
}

// Bytes that were read and are no note go aside. A file that could not be read may still be good,
// so it stays where it is and is held against overwriting.
QString NotesStore::takeContent(ContentRead read)
{
    if (read.text)
        return std::move(*read.text);
    if (read.damaged)
        setAsideDamaged(read.path, read.text.error(), Item::text);
    else
        hold(read.path, read.text.error(), Item::text);
    return {};
}

// Reports the outcome, with an empty reason for success, and passes it on unchanged. For queued
// writes onWritten runs on the writer thread, so it must be able to cope with that.
std::expected<void, NoteFileError> NotesStore::told(std::expected<void, NoteFileError> outcome,
                                                    const QString &path) const
{
    if (onWritten)
        onWritten(path, outcome ? QString() : outcome.error().reason);
    return outcome;
}

std::expected<void, NoteFileError> NotesStore::refusedByFolder(const QString &path,
                                                              const storedfile::Failure &refusal) const
{
    // The folder is what fails, whichever note is saved: the user hears of it once,
    // under its own name, and not again when the start told of it already.
    const bool toldAtStart = m_problem && m_problem->path == m_directory && m_problem->reason == refusal;
    if (onWritten && !toldAtStart)
        onWritten(m_directory, refusal);
    return std::unexpected(NoteFileError{path, folderInTheWayOf(m_directory, refusal)});
}

// Writes on the calling thread without going through the queue. The folder is checked before the
// note, so that its failure is told under the folder's name.
std::expected<void, NoteFileError> NotesStore::saveContent(const QString &html, const QString &key)
{
    if (const storedfile::Failure refusal = storedfile::folderRefusal(m_directory); !refusal.isEmpty())
        return refusedByFolder(documentUrl(key), refusal);
    const auto document = writableDocument(key);
    if (!document)
        return notWritable(document.error(), key);
    return told(writeDocument(*document, html), *document);
}

// The checks run on the calling thread, as they use m_held; only the write itself is queued. On a
// refusal `done` is called with false before this returns, otherwise on the writer thread after
// the write.
void NotesStore::saveContentInBackground(QString html, const QString &key, std::function<void(bool written)> done)
{
    const auto failed = [&done] {
        if (done)
            done(false);
    };
    if (const storedfile::Failure refusal = storedfile::folderRefusal(m_directory); !refusal.isEmpty()) {
        (void)refusedByFolder(documentUrl(key), refusal);
        return failed();
    }
    const auto document = writableDocument(key);
    if (!document) {
        (void)notWritable(document.error(), key);
        return failed();
    }
    {
        std::lock_guard guard(m_writesMutex);
        // The text being queued is newer than a kept one, which writeKept() would otherwise write
        // over it later.
        m_kept.erase(key);
        m_writes.push_back({*document, std::move(html), std::move(done)});
        if (!m_writer.joinable())
            m_writer = std::thread([this] { runWriter(); });
    }
    // The writer and finishWrites() wait on the same condition, so waking just one could wake the
    // wrong one.
    m_writesChanged.notify_all();
}

// Remembers the latest text of a key in memory, to be written only when writeKept() is called;
// passing none drops it.
void NotesStore::keep(const QString &key, std::optional<QString> html)
{
    // Kept only where a save would write; why one cannot is told as it is handed over.
    std::optional<QString> document;
    if (html && storedfile::folderRefusal(m_directory).isEmpty()) {
        if (auto writable = writableDocument(key))
            document = std::move(*writable);
    }
    std::lock_guard guard(m_writesMutex);
    // One text per key: a new one replaces the old, and when there is none or the document cannot
    // be written, the old one goes too.
    if (document)
        m_kept.insert_or_assign(key, Write{std::move(*document), std::move(*html), nullptr});
    else
        m_kept.erase(key);
}

void NotesStore::writeKept()
{
    {
        std::lock_guard guard(m_writesMutex);
        for (auto &[key, write] : m_kept)
            m_writes.push_back(std::move(write));
        // The entries were moved from; left in the map, they would be queued again by the next
        // call, without their text.
        m_kept.clear();
        // Without a running writer the wait in finishWrites() would never end.
        if (!m_writes.empty() && !m_writer.joinable())
            m_writer = std::thread([this] { runWriter(); });
    }
    m_writesChanged.notify_all();
    finishWrites();
}

// Blocks until every queued write is done and its callback has returned. It must not be called
// from onWritten or `done` of a queued write: the writer thread would wait for itself.
void NotesStore::finishWrites()
{
    std::unique_lock lock(m_writesMutex);
    // An empty queue is not enough, as the writer takes a text off before writing it.
    m_writesChanged.wait(lock, [this] { return m_writes.empty() && !m_writeUnderWay; });
}

// Queued writes are finished before the thread is told to stop. Texts from keep() are not among
// them; writeKept() has to be called for those.
NotesStore::~NotesStore()
{
    finishWrites();
    {
        std::lock_guard guard(m_writesMutex);
        // Set under the mutex, so the writer cannot miss it between testing its condition and
        // falling asleep.
        m_stopping = true;
    }
    m_writesChanged.notify_all();
    if (m_writer.joinable())
        m_writer.join();
}

// One thread takes the writes in the order they were queued, so the last text queued for a note is
// the last one written.
void NotesStore::runWriter()
{
    std::unique_lock lock(m_writesMutex);
    while (true) {
        m_writesChanged.wait(lock, [this] { return m_stopping || !m_writes.empty(); });
        // Reached only when stopping with nothing left; writes still queued at that point are
        // carried out first.
        if (m_writes.empty())
            return;
        Write write = std::move(m_writes.front());
        m_writes.pop_front();
        // Set before the mutex is released, so finishWrites() never sees an empty queue while this
        // text is still unwritten.
        m_writeUnderWay = true;
        // The disk can be slow, and `done` may queue another save, which needs the mutex.
        lock.unlock();
        const bool written = told(writeDocument(write.document, write.html), write.document).has_value();
        // Lets go of a text that may be large before the callback runs.
        write.html.clear();
        if (write.done)
            write.done(written);
        lock.lock();
        // Cleared only after `done` has returned, which is what lets finishWrites() cover the
        // callbacks too.
        m_writeUnderWay = false;
        m_writesChanged.notify_all();
    }
}

// For a caller that loaded a text and then found it unusable; `shownAs` tells the user what the
// note starts with instead. False when the folder is refused or the move failed, and in the second
// case the document is held.
bool NotesStore::setAsideContent(const QString &key, const storedfile::Failure &reason, const QString &shownAs)
{
    if (!folderInTheWay().isEmpty())
        return false;
    return setAsideDamaged(documentUrl(key), reason, Item::text, shownAs);
}

// The document's path when a save may write it, otherwise the reason. Every kind of text save
// passes through here, which is what keeps held files from being overwritten.
std::expected<QString, NoteFileError> NotesStore::writableDocument(const QString &key)
{
    const QString document = documentUrl(key);
    // What the user linked or put there is theirs, and what could not be read is
    // never written over unseen; both were told as they were found.
    const QString package = contentUrl(key);
    if (const storedfile::Failure held = heldReason(package); !held.isEmpty())
        return std::unexpected(NoteFileError{document, folderInTheWayOf(package, held)});
    if (const storedfile::Failure refusal = storedfile::folderRefusal(package); !refusal.isEmpty())
        return std::unexpected(NoteFileError{document, folderInTheWayOf(package, refusal)});
    if (const storedfile::Failure held = heldReason(document); !held.isEmpty())
        return std::unexpected(NoteFileError{document, held});
    return document;
}

std::expected<void, NoteFileError> NotesStore::notWritable(const NoteFileError &error, const QString &key)
{
    // What could not be read was told as it was read, with what becomes of changes.
    if (!heldReason(contentUrl(key)).isEmpty() || !heldReason(documentUrl(key)).isEmpty())
        return std::unexpected(error);
    // What is left is a note folder refused just now, which has not been told yet.
    return told(std::unexpected(error), documentUrl(key));
}

// Touches no hold and no queue, so both the caller's thread and the writer can run it.
std::expected<void, NoteFileError> NotesStore::writeDocument(const QString &document, const QString &html) const
{
    // The limit counts bytes of UTF-8, not characters, as it does on reading: "é" counts as two.
    const QByteArray bytes = html.toUtf8();
    // The next start would refuse it: the old text stays, and the user hears why.
    if (bytes.size() > contentSizeLimit) {
        const QLocale locale = QLocale::system();
        return std::unexpected(NoteFileError{
            document, QStringLiteral("the note is too large to be saved: its text with its pictures comes to %1 MB, "
                                     "more than the %2 MB a note may hold. Make it smaller (pictures take the most "
                                     "room) for it to be saved")
                          .arg(locale.toString(double(bytes.size()) / (1024 * 1024), 'f', 1))
                          .arg(contentSizeLimit / (1024 * 1024))});
    }
    if (const auto written = storedfile::write(document, bytes); !written)
        return std::unexpected(NoteFileError{document, written.error()});
    return {};
}

// Always gives a placement. A missing record silently means the default; one that cannot be read
// is held, and a damaged one is moved aside, both with a message.
NoteMeta NotesStore::loadMeta(const QString &key)
{
    const NoteMeta fallback = NoteMeta::defaultPlacement(m_clock->wallNow());
    const QString path = metaUrl(key);
    if (!folderInTheWay().isEmpty() || !heldReason(path).isEmpty())
        return fallback;
    const auto bytes = storedfile::read(path);
    if (!bytes) {
        hold(path, bytes.error(), Item::placement);
        return fallback;
    }
    if (!*bytes)
        return fallback;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(**bytes, &error);
    storedfile::Failure damage;
    // Tested before the parser's error, since an empty file is a parse error too and this reason
    // is plainer.
    if ((*bytes)->trimmed().isEmpty())
        damage = QStringLiteral("it is empty");
    else if (error.error != QJsonParseError::NoError)
        damage = QStringLiteral("it is not JSON (%1 at offset %2)").arg(error.errorString()).arg(error.offset);
    else if (const auto meta = document.isObject() ? NoteMeta::fromJson(document.object()) : std::nullopt)
        return *meta;
    else
        damage = QStringLiteral("it is no note placement");
    setAsideDamaged(path, damage, Item::placement);
    return fallback;
}

std::expected<void, NoteFileError> NotesStore::saveMeta(const NoteMeta &meta, const QString &key)
{
    NoteMeta stamped = meta;
    // The record keeps whole seconds; stamping them here makes a reload equal to the save.
    const QDateTime now = m_clock->wallNow().toUTC();
    // A save at 09:30:00.750 is stamped 09:30:00. The time in the caller's `meta` is ignored, and
    // its own copy is not updated.
    stamped.updatedAt = QDateTime::fromSecsSinceEpoch(now.toSecsSinceEpoch(), Qt::UTC);
    const QString path = metaUrl(key);
    if (const storedfile::Failure refusal = storedfile::folderRefusal(m_directory); !refusal.isEmpty())
        return refusedByFolder(path, refusal);
    // What could not be read was told as it was read, with what becomes of changes.
    if (const storedfile::Failure refusal = heldReason(path); !refusal.isEmpty())
        return std::unexpected(NoteFileError{path, refusal});
    if (const auto written = storedfile::write(path, QJsonDocument(stamped.toJson()).toJson(QJsonDocument::Indented));
        !written)
        return told(std::unexpected(NoteFileError{path, written.error()}), path);
    return told({}, path);
}

void NotesStore::deleteKey(const QString &key)
{
    // Nothing is removed through a linked folder; a link there goes, what it points to stays.
    if (!folderInTheWay().isEmpty())
        return;
    // Also drops a kept text, so that writeKept() does not bring the deleted note back.
    forget(key);
    (void)storedfile::removeTree(contentUrl(key));
    (void)storedfile::removeTree(metaUrl(key));
}

// Moves a note to a key that has none. False means nothing was changed.
bool NotesStore::moveKey(const QString &fromKey, const QString &toKey)
{
    // hasNote() refuses a linked folder.
    if (fromKey == toKey || !hasNote(fromKey) || hasNote(toKey))
        return false;
    // The text moves first: if this fails, the placements, holds and kept texts are still as they
    // were.
    if (!QDir().rename(contentUrl(fromKey), contentUrl(toKey)))
        return false;
    forget(fromKey);
    // Holds and a kept text of the target key belonged to what was there before, and would block
    // or overwrite the note that just arrived.
    forget(toKey);
    // The placement follows; without it the note opens at the default place.
    (void)storedfile::removeTree(metaUrl(toKey));
    // QFile::rename does not replace an existing file, which is why an old record of the target is
    // removed first.
    QFile::rename(metaUrl(fromKey), metaUrl(toKey));
    return true;
}

} // namespace vorlune
