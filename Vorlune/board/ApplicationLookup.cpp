/*
 * Works out a display name and icon for a window from the class, instance and icon it carries and
 * from its process name. application() asks entryFor() for a desktop entry, which tries names
 * first and then entryWithStartupClass(). A window's own icon comes before the one themeIcon()
 * loads. Results, misses included, stay in the object's hashes and are not dropped, so entries
 * changed on disk later go unnoticed for keys already looked up.
 */
#include "Vorlune/board/ApplicationLookup.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>
#include <QIcon>

namespace vorlune::app {

ApplicationLookup::Application ApplicationLookup::application(const std::optional<WindowApplication> &window,
                                                              const QString &processName)
{
    const WindowApplication said = window.value_or(WindowApplication{});
    const std::optional<DesktopEntry> &entry = entryFor(said, processName);
    Application found;
    if (entry && !entry->name.isEmpty())
        found.name = entry->name;
    else if (!said.className.isEmpty())
        found.name = said.className;
    else
        found.name = processName;
    if (said.icon.isValid()) {
        // This image only borrows the window's pixels, four bytes each, so a 48 pixel wide icon
        // has rows of 192 bytes. The copy below owns its data and can outlive `said`.
        const QImage own(reinterpret_cast<const uchar *>(said.icon.pixels.constData()), said.icon.size.width(),
                         said.icon.size.height(), said.icon.size.width() * 4, QImage::Format_ARGB32_Premultiplied);
        found.icon = own.copy();
    } else if (entry && !entry->icon.isEmpty()) {
        found.icon = themeIcon(entry->icon);
    }
    return found;
}

const std::optional<DesktopEntry> &ApplicationLookup::entryFor(const WindowApplication &window,
                                                               const QString &processName)
{
    // The line breaks keep the parts apart: without them class "ab" with instance "c" would share
    // a key with "a" and "bc".
    const QString key = window.className + QLatin1Char('\n') + window.instance + QLatin1Char('\n') + processName;
    const auto cached = m_entries.constFind(key);
    if (cached != m_entries.cend())
        return *cached;
    const auto named = [this](const QString &candidate) -> std::optional<DesktopEntry> {
        // A class is outside text: it names an entry, never a path.
        if (candidate.isEmpty() || candidate.contains(QLatin1Char('/')) || candidate.startsWith(QLatin1Char('.')))
            return std::nullopt;
        // A hidden entry counts as not found, so the next candidate gets its turn.
        auto entry = DesktopEntry::find(candidate, m_folders);
        if (entry && entry->hidden)
            entry.reset();
        return entry;
    };
    // Entries are named after the class far more often than not, in any case; the
    // others say which class their windows carry.
    std::optional<DesktopEntry> entry;
    for (const QString &candidate :
         {window.className.toLower(), window.instance.toLower(), window.className, window.instance}) {
        if ((entry = named(candidate)))
            break;
    }
    if (!entry)
        entry = entryWithStartupClass(window.className);
    if (!entry)
        entry = entryWithStartupClass(window.instance);
    if (!entry)
        entry = named(processName);
    // The reference points into m_entries; use it before anything else is inserted there.
    return *m_entries.insert(key, entry);
}

std::optional<DesktopEntry> ApplicationLookup::entryWithStartupClass(const QString &windowClass)
{
    if (windowClass.isEmpty())
        return std::nullopt;
    if (!m_byStartupClass) {
        // Set before the folders are read, so the walk happens once even when it finds nothing.
        m_byStartupClass.emplace();
        // The first folder holding an id wins, as when an entry is found by its id.
        QSet<QString> seen;
        for (const QString &folder : std::as_const(m_folders)) {
            QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                QString id = QDir(folder).relativeFilePath(path);
                // Takes off ".desktop", eight characters: "kde/konsole.desktop" becomes
                // "kde/konsole", then the id "kde-konsole".
                id.chop(8);
                id.replace(QLatin1Char('/'), QLatin1Char('-'));
                if (seen.contains(id))
                    continue;
                // Marked before reading, so a hidden or unreadable entry still shadows the same id
                // in a later folder.
                seen.insert(id);
                const auto read = DesktopEntry::read(path, id);
                if (!read || read->hidden || read->startupWmClass.isEmpty())
                    continue;
                const QString windowClass = read->startupWmClass.toLower();
                // When several entries claim one class, the first one met is kept.
                if (!m_byStartupClass->contains(windowClass))
                    m_byStartupClass->insert(windowClass, *read);
            }
        }
    }
    const auto found = m_byStartupClass->constFind(windowClass.toLower());
    if (found == m_byStartupClass->cend())
        return std::nullopt;
    return *found;
}

QImage ApplicationLookup::themeIcon(const QString &name)
{
    const auto cached = m_themeIcons.constFind(name);
    if (cached != m_themeIcons.cend())
        return *cached;
    QIcon icon = QFileInfo(name).isAbsolute() ? QIcon(name) : QIcon::fromTheme(name);
    QImage image;
    if (!icon.isNull())
        image = icon.pixmap(iconSide, iconSide).toImage();
    // Null images are stored too, so a missing icon is not searched for again.
    m_themeIcons.insert(name, image);
    return image;
}

} // namespace vorlune::app
