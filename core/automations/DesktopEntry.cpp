#include "core/automations/DesktopEntry.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <algorithm>

namespace vorlune {

namespace {

// The escapes of any string value: \s \n \t \r \\ (others stay as written, for Exec's own quoting).
QString unescapeValue(const QString &value)
{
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
    if (bare.isEmpty() || bare.contains(u'/'))
        return std::nullopt;
    for (const QString &folder : folders) {
        const QString direct = folder + u'/' + bare + QStringLiteral(".desktop");
        if (QFileInfo(direct).isFile()) {
            if (auto entry = read(direct, bare))
                return *entry;
            continue;
        }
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

std::expected<DesktopEntry, QString> DesktopEntry::read(const QString &filePath, const QString &id)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::unexpected(file.errorString());
    DesktopEntry entry;
    entry.id = id;
    entry.filePath = filePath;
    bool inMainGroup = false;
    bool sawMainGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            inMainGroup = line == u"[Desktop Entry]";
            sawMainGroup = sawMainGroup || inMainGroup;
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (!inMainGroup || equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = unescapeValue(line.mid(equals + 1).trimmed());
        if (key == u"Type")
            entry.type = value;
        else if (key == u"Name")
            entry.name = value;
        else if (key == u"Exec")
            entry.exec = value;
        else if (key == u"TryExec")
            entry.tryExec = value;
        else if (key == u"Icon")
            entry.icon = value;
        else if (key == u"Path")
            entry.workingDirectory = value;
        else if (key == u"StartupWMClass")
            entry.startupWmClass = value;
        else if (key == u"Terminal")
            entry.terminal = value == u"true";
        else if (key == u"Hidden")
            entry.hidden = value == u"true";
        else if (key == u"NoDisplay")
            entry.noDisplay = value == u"true";
        else if (key == u"MimeType")
            entry.mimeTypes = value.split(u';', Qt::SkipEmptyParts);
        else if (key == u"Categories")
            entry.categories = value.split(u';', Qt::SkipEmptyParts);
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
            id.chop(8);
            id.replace(u'/', u'-');
            if (seen.contains(id))
                continue;
            // A hidden entry in an earlier folder hides the same id in later ones too.
            seen.insert(id);
            auto entry = read(path, id);
            if (entry && entry->isInstalled() && !entry->noDisplay && !entry->name.isEmpty())
                entries.append(std::move(*entry));
        }
    }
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
    if (tryExec.contains(u'/'))
        return QFileInfo(tryExec).isExecutable();
    return !QStandardPaths::findExecutable(tryExec).isEmpty();
}

std::expected<QStringList, QString> DesktopEntry::commandLine() const
{
    QStringList arguments;
    QString current;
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
        inArgument = true;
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
        case 'c': current += name; break;
        case 'k': current += filePath; break;
        case 'i':
            // "--icon <Icon>" as two arguments, or nothing without an icon.
            if (!icon.isEmpty() && current.isEmpty()) {
                arguments.append(QStringLiteral("--icon"));
                current = icon;
            } else if (current.isEmpty()) {
                inArgument = false;
            }
            break;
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
    finish();
    if (arguments.isEmpty())
        return std::unexpected(QStringLiteral("the Exec line of %1 names no program").arg(filePath));
    return arguments;
}

} // namespace vorlune
