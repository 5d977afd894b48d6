/*
 * Finds a name and an icon for the application behind a window, from its class, instance, process
 * name and own picture. A request first resolves a desktop entry through a cache, takes the first
 * name that is not blank, then uses the window's own icon or asks for the entry's theme icon.
 * Theme icons are searched for and decoded on a single worker thread, which works on copies and
 * posts each result to the receiver object. The queued call then fills the cache and tells the
 * listener, so the caches are not touched by the worker.
 */
#include "Vorlune/state/ApplicationLookup.h"

#include "core/common/MapLookup.h"
#include "core/common/StoredFile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QSet>
#include <limits>

namespace vorlune::app {

namespace {

// The size a theme folder holds ("48x48", "48", "scalable"); none for others.
std::optional<int> folderSize(const QString &folder)
{
    // The largest int marks a scalable folder; rankOf tests for this exact value.
    if (folder == u"scalable")
        return std::numeric_limits<int>::max();
    // The text before the first "x" and then before any "@" is the side: "48x48@2" and "48@2x"
    // both give 48, while "apps" is no number and gives none.
    const QString side = folder.section(u'x', 0, 0).section(u'@', 0, 0);
    bool ok = false;
    const int size = side.toInt(&ok);
    return ok && size > 0 ? std::optional<int>(size) : std::nullopt;
}

// Lower is better: the smallest size at least `side`, then scalable, then the largest below.
qint64 rankOf(int size, int side)
{
    // The constants keep three bands apart. For a side of 64, a 64 folder ranks 0, 128 ranks 64,
    // scalable 1,000,000 and 48 ranks 2,000,016.
    if (size == std::numeric_limits<int>::max())
        return 1'000'000;
    return size >= side ? size - side : 2'000'000 + side - size;
}

const QStringList iconSuffixes{QStringLiteral(".png"), QStringLiteral(".svg"), QStringLiteral(".xpm")};

} // namespace

// The icon themes are captured once here, so a theme chosen later is not noticed by this lookup.
ApplicationLookup::ApplicationLookup(QStringList folders)
    : m_folders(std::move(folders))
    , m_iconThemes(IconThemes::current())
    , m_receiver(std::make_unique<QObject>())
    , m_readers(std::make_unique<QThreadPool>())
{
    m_readers->setMaxThreadCount(1);
}

ApplicationLookup::~ApplicationLookup()
{
    // Icons not read yet are dropped; one being read is finished, and its result
    // goes with the receiver.
    m_readers->clear();
    // A running job holds a raw pointer to the receiver and posts to it, so the receiver may go
    // only after this wait.
    m_readers->waitForDone();
    m_receiver.reset();
}

ApplicationLookup::IconThemes ApplicationLookup::IconThemes::current()
{
    IconThemes themes;
    themes.searchPaths = QIcon::themeSearchPaths();
    // Order is preference, and a theme named twice is searched once: with hicolor as the user's
    // theme, the list does not repeat it.
    for (const QString &theme : {QIcon::themeName(), QIcon::fallbackThemeName(), QStringLiteral("hicolor")}) {
        if (!theme.isEmpty() && !themes.themes.contains(theme))
            themes.themes.append(theme);
    }
    themes.pixmapFolders = QIcon::fallbackSearchPaths();
    if (!themes.pixmapFolders.contains(QStringLiteral("/usr/share/pixmaps")))
        themes.pixmapFolders.append(QStringLiteral("/usr/share/pixmaps"));
    return themes;
}

std::optional<QString> ApplicationLookup::iconFile(const QString &name, const IconThemes &themes, int side)
{
    if (name.isEmpty())
        return std::nullopt;
    // An absolute path is returned without a check that it exists; readIcon gives a null image if
    // it cannot be read.
    if (QFileInfo(name).isAbsolute())
        return name;
    // A name, never a path into another folder.
    if (name.contains(u'/') || name.startsWith(u'.'))
        return std::nullopt;
    // The first theme with any match wins, even when a later theme holds a better size. Only
    // folder names are consulted for sizes.
    for (const QString &theme : themes.themes) {
        std::optional<QString> best;
        qint64 bestRank = std::numeric_limits<qint64>::max();
        for (const QString &base : themes.searchPaths) {
            // Themes keep their icons two folders down: "48x48/apps", or "apps/48".
            const QDir root(base + u'/' + theme);
            for (const QString &first : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                const QDir outer(root.filePath(first));
                for (const QString &second : outer.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                    // Either level may carry the size, and the outer one is preferred:
                    // "48x48/apps" gets it from the first folder, "apps/48" from the second.
                    const std::optional<int> size = folderSize(first) ? folderSize(first) : folderSize(second);
                    if (!size)
                        continue;
                    const qint64 rank = rankOf(*size, side);
                    // A folder that cannot improve the result is skipped before any file is
                    // tested. Equal ranks keep the earlier find, so earlier search paths win ties.
                    if (rank >= bestRank)
                        continue;
                    for (const QString &suffix : iconSuffixes) {
                        const QString candidate = outer.filePath(second) + u'/' + name + suffix;
                        if (QFileInfo::exists(candidate)) {
                            best = candidate;
                            bestRank = rank;
                            break;
                        }
                    }
                }
            }
        }
        if (best)
            return best;
    }
    // These folders are flat and carry no size, so the first existing file is taken.
    for (const QString &folder : themes.pixmapFolders) {
        for (const QString &suffix : iconSuffixes) {
            const QString candidate = folder + u'/' + name + suffix;
            if (QFileInfo::exists(candidate))
                return candidate;
        }
    }
    return std::nullopt;
}

QImage ApplicationLookup::readIcon(const QString &path, int side)
{
    // Whatever the path names is opened without waiting and read only when it is a
    // regular file of an icon's size.
    const auto bytes = storedfile::readFollowingLinks(path, DesktopEntry::iconFileLimit);
    // Both layers of the result must hold a value before the bytes can be used.
    if (!bytes || !*bytes)
        return {};
    QBuffer buffer;
    buffer.setData(**bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, QFileInfo(path).suffix().toLower().toLatin1());
    // The content picks the decoder, so a PNG stored under an .xpm name still decodes.
    reader.setDecideFormatFromContent(true);
    const QSize natural = reader.size();
    // Scaling while decoding avoids a full-size picture: 256x128 becomes 64x32 for a side of 64. A
    // small bitmap keeps its size, but an SVG is drawn at the full side because it loses nothing
    // by growing.
    if (natural.isValid() && (natural.width() > side || natural.height() > side || reader.format() == "svg"))
        reader.setScaledSize(natural.scaled(side, side, Qt::KeepAspectRatio));
    QImage image = reader.read();
    // Catches pictures whose size was not known before decoding, and which therefore skipped the
    // scaling above.
    if (!image.isNull() && (image.width() > side || image.height() > side))
        image = image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

void ApplicationLookup::waitForIcons()
{
    m_readers->waitForDone();
    // The finished jobs have only queued their results; this delivers them now instead of at the
    // next turn of the event loop.
    QCoreApplication::sendPostedEvents(m_receiver.get());
}

ApplicationLookup::Application ApplicationLookup::application(const std::optional<WindowApplication> &window,
                                                              const QString &processName)
{
    const WindowApplication said = window.value_or(WindowApplication{});
    // The reference points into m_entries and holds only until the next insertion there; the icon
    // calls below insert into other caches.
    const std::optional<DesktopEntry> &entry = entryFor(said, processName);
    Application found;
    // A name of blanks shows nothing: the next one is taken.
    if (entry && !entry->name.trimmed().isEmpty())
        found.name = entry->name.trimmed();
    else if (!said.className.trimmed().isEmpty())
        found.name = said.className.trimmed();
    else if (!processName.trimmed().isEmpty())
        found.name = processName.trimmed();
    else
        found.name = unnamedWindow;
    if (said.icon.isValid()) {
        found.icon = ownIcon(said.icon);
    } else if (entry && !entry->icon.isEmpty()) {
        found.icon = themeIcon(entry->icon);
    }
    return found;
}

QImage ApplicationLookup::ownIcon(const WindowPicture &icon)
{
    // The same icon is the very same image each time, so a tile that shows it
    // is not drawn again.
    const auto known = m_ownIcons.constFind(icon.pixels);
    // Equal bytes can describe different shapes, such as 16x4 and 8x8, so the size must match too.
    // On a mismatch the new image replaces the old one under the same key.
    if (known != m_ownIcons.cend() && known->size() == icon.size)
        return *known;
    // The whole cache is emptied at the limit. Images already handed out stay valid, since QImage
    // shares its data by reference count.
    if (m_ownIcons.size() >= ownIconsKept)
        m_ownIcons.clear();
    // This image only wraps the caller's bytes, four per pixel, so the cache must store a deep
    // copy that outlives them.
    const QImage own(reinterpret_cast<const uchar *>(icon.pixels.constData()), icon.size.width(), icon.size.height(),
                     icon.size.width() * 4, QImage::Format_ARGB32_Premultiplied);
    return *m_ownIcons.insert(icon.pixels, own.copy());
}

const std::optional<DesktopEntry> &ApplicationLookup::entryFor(const WindowApplication &window,
                                                               const QString &processName)
{
    // The line breaks keep the parts distinct, so "ab" with "c" does not share a key with "a" and
    // "bc". Failed lookups are cached as well.
    const QString key = window.className + QLatin1Char('\n') + window.instance + QLatin1Char('\n') + processName;
    const auto cached = m_entries.constFind(key);
    if (cached != m_entries.cend())
        return *cached;
    const auto named = [this](const QString &candidate) -> std::optional<DesktopEntry> {
        // A class is outside text: it names an entry, never a path.
        if (candidate.isEmpty() || candidate.contains(QLatin1Char('/')) || candidate.startsWith(QLatin1Char('.')))
            return std::nullopt;
        auto entry = DesktopEntry::find(candidate, m_folders);
        // A hidden entry counts as no match, which lets the next candidate be tried.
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
    return *m_entries.insert(key, entry);
}

std::optional<DesktopEntry> ApplicationLookup::entryWithStartupClass(const QString &windowClass)
{
    if (windowClass.isEmpty())
        return std::nullopt;
    if (!m_byStartupClass) {
        m_byStartupClass.emplace();
        // The first folder holding an id wins, as when an entry is found by its id.
        QSet<QString> seen;
        for (const QString &folder : std::as_const(m_folders)) {
            QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                QString id = QDir(folder).relativeFilePath(path);
                // Drops ".desktop", eight characters; with the next step "kde/foo.desktop" becomes
                // the id "kde-foo".
                id.chop(8);
                id.replace(QLatin1Char('/'), QLatin1Char('-'));
                if (seen.contains(id))
                    continue;
                // The id is recorded before the entry is read, so a hidden or unreadable entry
                // still masks the same id in later folders.
                seen.insert(id);
                const auto read = DesktopEntry::read(path, id);
                if (!read || read->hidden || read->startupWmClass.isEmpty())
                    continue;
                const QString windowClass = read->startupWmClass.toLower();
                // When several entries claim one class, the first one met keeps it.
                if (!m_byStartupClass->contains(windowClass))
                    m_byStartupClass->insert(windowClass, *read);
            }
        }
    }
    return valueFor(*m_byStartupClass, windowClass.toLower());
}

QImage ApplicationLookup::themeIcon(const QString &name)
{
    const auto cached = m_themeIcons.constFind(name);
    if (cached != m_themeIcons.cend())
        return *cached;
    // The null placeholder goes in before the job starts, so asking again meanwhile starts no
    // second read. It stays if no icon is found, and the name is not tried again.
    m_themeIcons.insert(name, QImage());
    m_readers->start([this, receiver = m_receiver.get(), name, themes = m_iconThemes] {
        const std::optional<QString> file = iconFile(name, themes, iconSide);
        QImage image = file ? readIcon(*file, iconSide) : QImage();
        QMetaObject::invokeMethod(
            receiver,
            [this, name, image = std::move(image)] {
                if (image.isNull())
                    return;
                // The cache is filled before the callback, so a listener that asks again at once
                // gets the picture.
                m_themeIcons.insert(name, image);
                if (onIconRead)
                    onIconRead();
            },
            Qt::QueuedConnection);
    });
    return {};
}

} // namespace vorlune::app
