#pragma once

#include "core/automations/DesktopEntry.h"
#include "core/spaces/WindowPictureSource.h"

#include <QHash>
#include <QImage>
#include <QStringList>
#include <optional>

namespace vorlune::app {

// The name and icon of the application a window belongs to: the name of the
// desktop entry its WM_CLASS names, or whose StartupWMClass is that class (in
// any case), else the class, else the process; its own icon (_NET_WM_ICON), else
// the icon theme's icon that the desktop entry names. Entries and theme icons are
// looked up once per class.
class ApplicationLookup {
public:
    explicit ApplicationLookup(QStringList folders = DesktopEntry::applicationFolders()) : m_folders(std::move(folders)) {}

    struct Application {
        QString name;
        QImage icon; // null when none is found
    };

    Application application(const std::optional<WindowApplication> &window, const QString &processName);

    static constexpr int iconSide = 64;

private:
    const std::optional<DesktopEntry> &entryFor(const WindowApplication &window, const QString &processName);
    std::optional<DesktopEntry> entryWithStartupClass(const QString &windowClass);
    QImage themeIcon(const QString &name);

    QStringList m_folders;
    QHash<QString, std::optional<DesktopEntry>> m_entries;
    QHash<QString, QImage> m_themeIcons;
    // Entries by their StartupWMClass in lower case; read on the first class no entry is named after.
    std::optional<QHash<QString, DesktopEntry>> m_byStartupClass;
};

} // namespace vorlune::app
