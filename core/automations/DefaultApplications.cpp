/*
 * Works out which installed applications stand for the web, plain text and the terminal. resolve()
 * gathers the installed entries once, sorted by name, and fills each role from that list: browser
 * and editor by MIME type through firstOf() and defaultFor(), the terminal by category.
 * defaultFor() matches the ids that defaultsIn() reads from the list files against the installed
 * entries. Nothing is cached, so a later call sees changed files.
 */
#include "core/automations/DefaultApplications.h"

#include "core/common/StoredFile.h"

#include <QFile>
#include <QStandardPaths>

namespace vorlune {

namespace {

// The ids a mimeapps.list names as the default of a type, in its order.
QStringList defaultsIn(const QString &path, const QString &mimeType)
{
    // A missing list and an unreadable one both count as naming nothing, so the search goes on to
    // the next list.
    const auto bytes = storedfile::readFollowingLinks(path, DesktopEntry::sizeLimit);
    if (!bytes || !*bytes)
        return {};
    bool inDefaults = false;
    for (const QByteArray &rawLine : (*bytes)->split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.startsWith(u'[')) {
            inDefaults = line == u"[Default Applications]";
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // Other groups can hold lines of the same "type=ids" form, so a line counts only while the
        // default group is open.
        if (!inDefaults || equals < 0 || line.left(equals).trimmed() != mimeType)
            continue;
        QStringList ids;
        for (QString id : line.mid(equals + 1).split(u';', Qt::SkipEmptyParts)) {
            id = id.trimmed();
            // Installed entries carry their ids without the suffix: "a.desktop;b.desktop;" has to
            // become a, b to match them.
            if (id.endsWith(QStringLiteral(".desktop")))
                id.chop(8);
            ids.append(id);
        }
        // The first line for the type settles this file, even when it names no id.
        return ids;
    }
    return {};
}

std::optional<DesktopEntry> installedWithId(const QString &id, const QList<DesktopEntry> &installed)
{
    for (const DesktopEntry &entry : installed) {
        if (entry.id == id)
            return entry;
    }
    return std::nullopt;
}

std::optional<DesktopEntry> firstOf(const QStringList &mimeTypes, const QStringList &configFolders,
                                    const QStringList &applicationFolders, const QList<DesktopEntry> &installed)
{
    for (const QString &type : mimeTypes) {
        if (auto entry = DefaultApplications::defaultFor(type, configFolders, applicationFolders, installed))
            return entry;
    }
    return std::nullopt;
}

} // namespace

std::optional<DesktopEntry> DefaultApplications::defaultFor(const QString &mimeType, const QStringList &configFolders,
                                                            const QStringList &applicationFolders,
                                                            const QList<DesktopEntry> &installed)
{
    QStringList lists;
    for (const QString &folder : configFolders)
        lists.append(folder + QStringLiteral("/mimeapps.list"));
    for (const QString &folder : applicationFolders) {
        lists.append(folder + QStringLiteral("/mimeapps.list"));
        lists.append(folder + QStringLiteral("/defaults.list"));
    }
    // Order is rank: an installed id in an earlier list beats any in a later one, and ids that
    // aren't installed are passed over.
    for (const QString &list : lists) {
        for (const QString &id : defaultsIn(list, mimeType)) {
            if (auto entry = installedWithId(id, installed))
                return entry;
        }
    }
    for (const DesktopEntry &entry : installed) {
        if (entry.mimeTypes.contains(mimeType))
            return entry;
    }
    return std::nullopt;
}

DefaultApplications DefaultApplications::resolve(const QStringList &configFolders,
                                                 const QStringList &applicationFolders)
{
    const QList<DesktopEntry> installed = DesktopEntry::installedApplications(applicationFolders);
    DefaultApplications found;
    // http gets its turn only when https finds nothing, neither a listed default nor an
    // application declaring it.
    found.webBrowser = firstOf({QStringLiteral("x-scheme-handler/https"), QStringLiteral("x-scheme-handler/http")},
                               configFolders, applicationFolders, installed);
    found.textEditor = firstOf({QStringLiteral("text/plain")}, configFolders, applicationFolders, installed);
    // The list is sorted by name, so the first match is the same on every run.
    for (const DesktopEntry &entry : installed) {
        if (entry.categories.contains(QStringLiteral("TerminalEmulator"))) {
            found.terminal = entry;
            break;
        }
    }
    return found;
}

DefaultApplications DefaultApplications::onThisComputer()
{
    return resolve(QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation),
                   DesktopEntry::applicationFolders());
}

} // namespace vorlune
