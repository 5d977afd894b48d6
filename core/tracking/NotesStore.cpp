#include "core/tracking/NotesStore.h"

#include "core/common/Clock.h"
#include "core/common/StoredFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace vorlune {

namespace {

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

// Why what stands at a note's package may not be replaced or read ("it is a symbolic
// link"); empty when it is a folder, a plain file left in its place or nothing.
QString packageRefusal(const QString &path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return errno == ENOENT ? QString() : errnoText(errno);
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("it is a symbolic link, which Vorlune does not follow");
    if (!S_ISDIR(info.st_mode) && !S_ISREG(info.st_mode))
        return QStringLiteral("it is neither a folder nor a file");
    return {};
}

// Puts the folder `from` at `to` in one step, so a reader sees the old package or the new
// one, never a mix. The old package ends up at `from`.
bool replaceAtomically(const QString &from, const QString &to, QString &reason)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (!QFileInfo::exists(to) && !QFileInfo(to).isSymLink()) {
        if (std::rename(source.constData(), target.constData()) == 0)
            return true;
        reason = errnoText(errno);
        return false;
    }
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS) {
        reason = errnoText(errno);
        return false;
    }
    // A file system without atomic exchange: move the old package aside for a moment.
    const QByteArray aside = target + ".replaced";
    (void)storedfile::removeTree(QFile::decodeName(aside));
    if (std::rename(target.constData(), aside.constData()) != 0) {
        reason = errnoText(errno);
        return false;
    }
    if (std::rename(source.constData(), target.constData()) != 0) {
        reason = errnoText(errno);
        std::rename(aside.constData(), target.constData());
        return false;
    }
    // Back where the caller expects the old package, to go with its temporary folder.
    if (std::rename(aside.constData(), source.constData()) != 0)
        (void)storedfile::removeTree(QFile::decodeName(aside));
    return true;
}

} // namespace

QString NotesStore::defaultDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Vorlune/Notes");
}

NotesStore::NotesStore(QString directory, std::shared_ptr<Clock> clock)
    : m_directory(std::move(directory)), m_clock(clock ? std::move(clock) : Clock::system())
{
    QDir().mkpath(m_directory);
    removeLeftovers();
    // A folder that takes no new item shows now, not at the first lost note.
    QTemporaryDir probe(m_directory + QStringLiteral("/.probe-XXXXXX"));
    if (!probe.isValid()) {
        const QFileInfo info(m_directory);
        const QString reason = info.exists() && !info.isDir() ? QStringLiteral("it is not a folder")
                                                              : probe.errorString();
        m_problem = storedfile::Problem{m_directory, reason, std::nullopt};
    }
}

void NotesStore::removeLeftovers()
{
    // Saves and checks cut short by a crash leave hidden folders and temporaries;
    // only those older than a minute are surely no save still running.
    static const QRegularExpression hiddenFolder(
        QStringLiteral("^\\..+\\.saving-[A-Za-z0-9]{6}$|^\\.probe-[A-Za-z0-9]{6}$|^.+\\.rtfd\\.replaced$"));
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
        if (entry.lastModified().secsTo(now) < 60)
            continue;
        if (entry.isDir() && hiddenFolder.match(entry.fileName()).hasMatch())
            (void)storedfile::removeTree(entry.absoluteFilePath());
        else if (entry.isFile() && metaTemporary.match(entry.fileName()).hasMatch())
            QFile::remove(entry.absoluteFilePath());
    }
}

QString NotesStore::fileBase(const QString &key)
{
    QString out;
    out.reserve(key.size());
    for (qsizetype i = 0; i < key.size();) {
        const QChar unit = key[i];
        qsizetype length = 1;
        char32_t codePoint = unit.unicode();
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
    QByteArray bytes;
    for (qsizetype i = 0; i < base.size(); ++i) {
        if (base[i] != u'%') {
            // Characters left as they were, taken whole (a surrogate pair included).
            qsizetype end = i + 1;
            while (end < base.size() && base[end] != u'%')
                ++end;
            bytes += QStringView(base).mid(i, end - i).toUtf8();
            i = end - 1;
            continue;
        }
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

QString NotesStore::contentUrl(const QString &key) const
{
    return m_directory + u'/' + fileBase(key) + QStringLiteral(".rtfd");
}

QString NotesStore::metaUrl(const QString &key) const
{
    return m_directory + u'/' + fileBase(key) + QStringLiteral(".json");
}

bool NotesStore::hasNote(const QString &key) const
{
    const QFileInfo info(contentUrl(key));
    return info.exists() || info.isSymLink();
}

QStringList NotesStore::keysWithNotes() const
{
    const QStringList names = QDir(m_directory).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    QStringList keys;
    for (const QString &name : names) {
        if (!name.endsWith(QStringLiteral(".rtfd")))
            continue;
        if (auto key = keyFromFileBase(name.chopped(5)))
            keys.append(*key);
    }
    return keys;
}

QString NotesStore::loadContent(const QString &key) const
{
    if (!packageRefusal(contentUrl(key)).isEmpty())
        return {};
    const auto bytes = storedfile::read(contentUrl(key) + u'/' + documentName, contentSizeLimit);
    if (!bytes || !*bytes)
        return {};
    return QString::fromUtf8(**bytes);
}

std::expected<void, NoteFileError> NotesStore::saveContent(const QString &html, const QString &key)
{
    return told(writeContent(html, key), contentUrl(key));
}

std::expected<void, NoteFileError> NotesStore::told(std::expected<void, NoteFileError> outcome,
                                                    const QString &path) const
{
    if (onWritten)
        onWritten(path, outcome ? QString() : outcome.error().reason);
    return outcome;
}

std::expected<void, NoteFileError> NotesStore::writeContent(const QString &html, const QString &key)
{
    const QString target = contentUrl(key);
    // What the user linked or put there is theirs: never replaced, never removed.
    if (const QString refusal = packageRefusal(target); !refusal.isEmpty())
        return std::unexpected(NoteFileError{target, refusal});
    // Built next to the target, so that moving it into place never crosses file systems.
    QTemporaryDir package(m_directory + QStringLiteral("/.") + fileBase(key) + QStringLiteral(".saving-XXXXXX"));
    if (!package.isValid())
        return std::unexpected(NoteFileError{target, package.errorString()});
    // Removed without following links: a link put at the target since the check
    // above would otherwise take what it points to along.
    package.setAutoRemove(false);
    const auto removePackage = qScopeGuard([&package] { (void)storedfile::removeTree(package.path()); });
    QSaveFile document(package.filePath(documentName));
    if (!document.open(QIODevice::WriteOnly))
        return std::unexpected(NoteFileError{target, document.errorString()});
    const QByteArray bytes = html.toUtf8();
    if (document.write(bytes) != bytes.size() || !document.commit())
        return std::unexpected(NoteFileError{target, document.errorString()});
    QString reason;
    if (!replaceAtomically(package.path(), target, reason))
        return std::unexpected(NoteFileError{target, reason});
    // The temporary folder now holds the previous package, if there was one; it goes with it.
    return {};
}

NoteMeta NotesStore::loadMeta(const QString &key) const
{
    const NoteMeta fallback = NoteMeta::defaultPlacement(m_clock->wallNow());
    const auto bytes = storedfile::read(metaUrl(key));
    if (!bytes || !*bytes)
        return fallback;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(**bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return fallback;
    return NoteMeta::fromJson(document.object()).value_or(fallback);
}

std::expected<void, NoteFileError> NotesStore::saveMeta(const NoteMeta &meta, const QString &key)
{
    NoteMeta stamped = meta;
    // The record keeps whole seconds; stamping them here makes a reload equal to the save.
    const QDateTime now = m_clock->wallNow().toUTC();
    stamped.updatedAt = QDateTime::fromSecsSinceEpoch(now.toSecsSinceEpoch(), Qt::UTC);
    const QString path = metaUrl(key);
    if (const auto written = storedfile::write(path, QJsonDocument(stamped.toJson()).toJson(QJsonDocument::Indented));
        !written)
        return told(std::unexpected(NoteFileError{path, written.error()}), path);
    return told({}, path);
}

void NotesStore::deleteKey(const QString &key)
{
    // A link there goes, what it points to stays.
    (void)storedfile::removeTree(contentUrl(key));
    (void)storedfile::removeTree(metaUrl(key));
}

bool NotesStore::moveKey(const QString &fromKey, const QString &toKey)
{
    if (fromKey == toKey || !hasNote(fromKey) || hasNote(toKey))
        return false;
    if (!QDir().rename(contentUrl(fromKey), contentUrl(toKey)))
        return false;
    // The placement follows; without it the note opens at the default place.
    (void)storedfile::removeTree(metaUrl(toKey));
    QFile::rename(metaUrl(fromKey), metaUrl(toKey));
    return true;
}

} // namespace vorlune
