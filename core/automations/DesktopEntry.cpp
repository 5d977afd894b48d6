/*
 * Finds desktop entry files, reads them into DesktopEntry values and turns their Exec lines into
 * argument lists. find() looks up one id and installedApplications() collects all that can be
 * shown; both go through read(), which loads the bytes, and parse(), which fills the members by
 * key. Folders are searched in the order given, so earlier ones take precedence. Escapes are
 * undone in two stages: parse() handles those of any string value, commandLine() later handles the
 * quoting of Exec.
 */
#include "core/automations/DesktopEntry.h"

#include "core/common/Overloaded.h"
#include "core/common/StoredFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <algorithm>
#include <variant>

namespace vorlune {

namespace {

// The escapes of any string value: \s \n \t \r \\ (others stay as written, for Exec's own quoting).
QString unescapeValue(const QString &value)
{
    // A backslash at the very end stays as it is. For Exec, a file's "\\$" inside quotes becomes
    // "\$" here, and commandLine() then makes it "$".
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != u'\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const QChar next = value[++i];
        switch (next.unicode()) {
        case 's': out += u' '; break;
        case 'n': out += u'\n'; break;
        case 't': out += u'\t'; break;
        case 'r': out += u'\r'; break;
        case '\\': out += u'\\'; break;
        default: out += u'\\'; out += next; break;
        }
    }
    return out;
}

} // namespace

QStringList DesktopEntry::applicationFolders()
{
    return QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
}

std::optional<DesktopEntry> DesktopEntry::find(const QString &id, const QStringList &folders)
{
    QString bare = id;
    if (bare.endsWith(QStringLiteral(".desktop")))
        bare.chop(8);
    // The id becomes part of a path below; with a slash it could name a file outside the folder,
    // as "../x" would.
    if (bare.isEmpty() || bare.contains(u'/'))
        return std::nullopt;
    for (const QString &folder : folders) {
        const QString direct = folder + u'/' + bare + QStringLiteral(".desktop");
        if (QFileInfo(direct).isFile()) {
            if (auto entry = read(direct, bare))
                return *entry;
            // A direct file that fails to read sends the search to the next folder, without a look
            // through this one's subfolders.
            continue;
        }
        // A file in a subfolder has its path in its id, with dashes for slashes:
        // kde/konsole.desktop answers to "kde-konsole". The id can't be turned back into a path,
        // since a dash may also be part of a name, so every file is compared.
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QString relative = QDir(folder).relativeFilePath(path);
            relative.chop(8);
            if (relative.replace(u'/', u'-') == bare) {
                if (auto entry = read(path, bare))
                    return *entry;
            }
        }
    }
    return std::nullopt;
}

namespace {

using Field = std::variant<std::monostate, QString DesktopEntry::*, bool DesktopEntry::*, QStringList DesktopEntry::*>;

// The member each key of the main group fills; other keys are passed over.
Field fieldForKey(const QString &key)
{
    // The kind of member decides how parse() converts the value. Keys must match exactly, so a
    // translated "Name[de]" fills nothing and the plain Name stays.
    static const std::pair<const char16_t *, Field> fields[] = {
        {u"Type", &DesktopEntry::type},
        {u"Name", &DesktopEntry::name},
        {u"Exec", &DesktopEntry::exec},
        {u"TryExec", &DesktopEntry::tryExec},
        {u"Icon", &DesktopEntry::icon},
        {u"Path", &DesktopEntry::workingDirectory},
        {u"StartupWMClass", &DesktopEntry::startupWmClass},
        {u"Terminal", &DesktopEntry::terminal},
        {u"Hidden", &DesktopEntry::hidden},
        {u"NoDisplay", &DesktopEntry::noDisplay},
        {u"MimeType", &DesktopEntry::mimeTypes},
        {u"Categories", &DesktopEntry::categories},
    };
    for (const auto &[name, field] : fields) {
        if (key == QStringView(name))
            return field;
    }
    return std::monostate{};
}

} // namespace

std::expected<DesktopEntry, QString> DesktopEntry::read(const QString &filePath, const QString &id)
{
    // Anyone may put an entry in these folders: a pipe is never waited on, a huge file never read.
    const auto bytes = storedfile::readFollowingLinks(filePath, sizeLimit);
    // Two layers: an error means the read failed, an empty optional that there is no such file.
    if (!bytes)
        return std::unexpected(QStringLiteral("%1 cannot be read: %2").arg(filePath, bytes.error()));
    if (!*bytes)
        return std::unexpected(QStringLiteral("%1 does not exist").arg(filePath));
    return parse(**bytes, filePath, id);
}

std::expected<DesktopEntry, QString> DesktopEntry::parse(const QByteArray &bytes, const QString &filePath,
                                                         const QString &id)
{
    DesktopEntry entry;
    entry.id = id;
    entry.filePath = filePath;
    bool inMainGroup = false;
    bool sawMainGroup = false;
    for (const QByteArray &rawLine : bytes.split('\n')) {
        // Trimming also drops the carriage return of files with Windows line ends.
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        // Other groups, such as those of actions, repeat keys like Name and Exec; leaving the main
        // group here keeps them from overwriting its values.
        if (line.startsWith(u'[')) {
            inMainGroup = line == u"[Desktop Entry]";
            sawMainGroup = sawMainGroup || inMainGroup;
            continue;
        }
        // Splits at the first equals sign, so "Exec=env A=1 app" keeps "env A=1 app" whole.
        const qsizetype equals = line.indexOf(u'=');
        if (!inMainGroup || equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = unescapeValue(line.mid(equals + 1).trimmed());
        // A repeated key overwrites the earlier value. A flag is set by exactly "true"; any other
        // text clears it.
        std::visit(Overloaded{[&](QString DesktopEntry::*text) { entry.*text = value; },
                              [&](bool DesktopEntry::*flag) { entry.*flag = value == u"true"; },
                              [&](QStringList DesktopEntry::*list) { entry.*list = value.split(u';', Qt::SkipEmptyParts); },
                              [](std::monostate) {}},
                   fieldForKey(key));
    }
    if (!sawMainGroup)
        return std::unexpected(QStringLiteral("%1 has no [Desktop Entry] group").arg(filePath));
    return entry;
}

QList<DesktopEntry> DesktopEntry::installedApplications(const QStringList &folders)
{
    QSet<QString> seen;
    QList<DesktopEntry> entries;
    for (const QString &folder : folders) {
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QString id = QDir(folder).relativeFilePath(path);
            // The name filter guarantees the eight characters of ".desktop" at the end.
            id.chop(8);
            id.replace(u'/', u'-');
            if (seen.contains(id))
                continue;
            // A hidden entry in an earlier folder hides the same id in later ones too.
            seen.insert(id);
            // The id is already taken, so an entry that fails to read also hides later ones,
            // whereas find() would go on to the next folder.
            auto entry = read(path, id);
            if (entry && entry->isInstalled() && !entry->noDisplay && !entry->name.isEmpty())
                entries.append(std::move(*entry));
        }
    }
    // DefaultApplications takes the first match in this order. Ids are unique here, so comparing
    // them settles equal names.
    std::sort(entries.begin(), entries.end(), [](const DesktopEntry &a, const DesktopEntry &b) {
        const int byName = QString::localeAwareCompare(a.name, b.name);
        return byName != 0 ? byName < 0 : a.id < b.id;
    });
    return entries;
}

bool DesktopEntry::isInstalled() const
{
    if (type != u"Application" || hidden || exec.isEmpty())
        return false;
    if (tryExec.isEmpty())
        return true;
    // With a slash it is a path and is tested directly; a bare name is looked up in PATH.
    if (tryExec.contains(u'/'))
        return QFileInfo(tryExec).isExecutable();
    return !QStandardPaths::findExecutable(tryExec).isEmpty();
}

std::expected<QStringList, QString> DesktopEntry::commandLine() const
{
    QStringList arguments;
    QString current;
    // Kept apart from current, so that an empty quoted argument survives: "app "" %f" gives "app"
    // and an empty string.
    bool inArgument = false;
    bool quoted = false;
    const auto finish = [&] {
        if (inArgument)
            arguments.append(current);
        current.clear();
        inArgument = false;
    };
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        // Inside quotes blanks and percent signs are plain text, and a backslash gives the
        // character after it.
        if (quoted) {
            if (c == u'"') {
                quoted = false;
            } else if (c == u'\\' && i + 1 < exec.size()) {
                current += exec[++i];
            } else {
                current += c;
            }
            continue;
        }
        if (c == u' ' || c == u'\t') {
            finish();
            continue;
        }
        // Set before a field code is looked at, so a code that yields nothing has to clear it
        // again.
        inArgument = true;
        // A quote may open in the middle of an argument: a"b c"d is the single argument "ab cd".
        if (c == u'"') {
            quoted = true;
            continue;
        }
        if (c != u'%') {
            current += c;
            continue;
        }
        if (i + 1 == exec.size())
            return std::unexpected(QStringLiteral("the Exec line of %1 ends in a lone %").arg(filePath));
        const QChar code = exec[++i];
        switch (code.unicode()) {
        case '%': current += u'%'; break;
        // Inserted text isn't scanned again, so a name with blanks stays within one argument.
        case 'c': current += name; break;
        case 'k': current += filePath; break;
        case 'i':
            // "--icon <Icon>" as two arguments, or nothing without an icon.
            if (!icon.isEmpty() && current.isEmpty()) {
                // The icon is left in current and becomes an argument of its own at the next blank
                // or the end.
                arguments.append(QStringLiteral("--icon"));
                current = icon;
            } else if (current.isEmpty()) {
                inArgument = false;
            }
            break;
        // Within a longer argument the code just vanishes: "--file=%f" leaves "--file=".
        case 'f': case 'F': case 'u': case 'U':
        case 'd': case 'D': case 'n': case 'N': case 'v': case 'm':
            // No files or addresses are passed; a code that stood alone leaves no argument.
            if (current.isEmpty())
                inArgument = false;
            break;
        default:
            return std::unexpected(QStringLiteral("the Exec line of %1 has an unknown field code %%2").arg(filePath, code));
        }
    }
    if (quoted)
        return std::unexpected(QStringLiteral("the Exec line of %1 has an unclosed quote").arg(filePath));
    // The last argument has no blank after it to close it.
    finish();
    // Reached by an Exec of nothing but blanks or file codes, such as "%U".
    if (arguments.isEmpty())
        return std::unexpected(QStringLiteral("the Exec line of %1 names no program").arg(filePath));
    return arguments;
}

} // namespace vorlune
