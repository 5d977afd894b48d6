#pragma once

#include "core/automations/DesktopEntry.h"
#include "core/spaces/WindowPictureSource.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QStringList>
#include <QThreadPool>
#include <functional>
#include <memory>
#include <optional>

namespace vorlune::app {

// The name and icon of the application a window belongs to: the name of the
// desktop entry its WM_CLASS names, or whose StartupWMClass is that class (in
// any case), else the class, else the process, else "Unnamed window"; its own icon (_NET_WM_ICON), else
// the icon theme's icon that the desktop entry names. Entries and theme icons are
// looked up once per class.
//
// Icon files are anyone's: they are read on a thread of their own, only when they
// are regular files of a size an icon has, so a huge picture or a pipe never holds
// up the Board. Until an entry's icon is read, its application has none (and shows
// its letter).
class ApplicationLookup {
public:
    explicit ApplicationLookup(QStringList folders = DesktopEntry::applicationFolders());
    ~ApplicationLookup();

    struct Application {
        QString name;
        QImage icon; // null when none is found, or not yet read
    };

    Application application(const std::optional<WindowApplication> &window, const QString &processName);

    static constexpr int iconSide = 64;
    // The name of a window that gives none: no class, no process, or only blanks.
    static inline const QString unnamedWindow = QStringLiteral("Unnamed window");

    // Where the icon themes are and which to look in, most wanted first.
    struct IconThemes {
        QStringList searchPaths;
        QStringList themes;
        QStringList pixmapFolders;

        // The user's theme, then its fallback and hicolor, as the application sees them.
        static IconThemes current();
    };
    // The file of an icon an entry names (a path, or a name in the themes), best
    // fitting `side`; any thread.
    static std::optional<QString> iconFile(const QString &name, const IconThemes &themes, int side);
    // The picture of an icon file, fitted into `side`; null when it is no regular
    // file, too large or no picture. Any thread.
    static QImage readIcon(const QString &path, int side);

    // The icon an entry's Icon= names, read aside once per name; null until it is
    // read (onIconRead tells when), or when there is none.
    QImage themeIcon(const QString &name);

    // Runs on the main thread after an icon that was not read yet has been.
    std::function<void()> onIconRead;
    // Waits until the icons asked for so far are read (tests).
    void waitForIcons();

private:
    const std::optional<DesktopEntry> &entryFor(const WindowApplication &window, const QString &processName);
    QImage ownIcon(const WindowPicture &icon);
    std::optional<DesktopEntry> entryWithStartupClass(const QString &windowClass);

    QStringList m_folders;
    QHash<QString, std::optional<DesktopEntry>> m_entries;
    QHash<QString, QImage> m_themeIcons; // a null one is being read, or none was found
    static constexpr qsizetype ownIconsKept = 256;
    QHash<QByteArray, QImage> m_ownIcons; // windows' own icons by their pixels
    IconThemes m_iconThemes;
    // Queued results go through it; they are dropped once the lookup is gone.
    std::unique_ptr<QObject> m_receiver;
    std::unique_ptr<QThreadPool> m_readers;
    // Entries by their StartupWMClass in lower case; read on the first class no entry is named after.
    std::optional<QHash<QString, DesktopEntry>> m_byStartupClass;
};

} // namespace vorlune::app
