#include "Vorlune/board/ApplicationLookup.h"

#include <QFileInfo>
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
    const QString key = window.className + QLatin1Char('\n') + window.instance + QLatin1Char('\n') + processName;
    const auto cached = m_entries.constFind(key);
    if (cached != m_entries.cend())
        return *cached;
    std::optional<DesktopEntry> entry;
    // Entries are named after the class far more often than not, in any case.
    for (const QString &candidate : {window.className.toLower(), window.instance.toLower(), window.className,
                                     window.instance, processName}) {
        // A class is outside text: it names an entry, never a path.
        if (candidate.isEmpty() || candidate.contains(QLatin1Char('/')) || candidate.startsWith(QLatin1Char('.')))
            continue;
        entry = DesktopEntry::find(candidate, m_folders);
        if (entry && !entry->hidden)
            break;
        entry.reset();
    }
    return *m_entries.insert(key, entry);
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
    m_themeIcons.insert(name, image);
    return image;
}

} // namespace vorlune::app
