#pragma once

#include "core/automations/DesktopEntry.h"

#include <QList>
#include <QStringList>
#include <optional>

namespace vorlune {

// The applications this computer uses for the web, for plain text and as its terminal,
// as the desktop's MIME defaults (mimeapps.list) and the installed desktop entries say.
struct DefaultApplications {
    std::optional<DesktopEntry> webBrowser;
    std::optional<DesktopEntry> textEditor;
    std::optional<DesktopEntry> terminal;

    bool operator==(const DefaultApplications &) const = default;

    // configFolders: $XDG_CONFIG_HOME then $XDG_CONFIG_DIRS; applicationFolders: the
    // "applications" folders of the data folders, most important first.
    static DefaultApplications resolve(const QStringList &configFolders, const QStringList &applicationFolders);
    static DefaultApplications onThisComputer();

    // The installed application chosen for a MIME type: the first installed one that a
    // mimeapps.list names as its default, else the first installed one (by name) that
    // declares the type.
    static std::optional<DesktopEntry> defaultFor(const QString &mimeType, const QStringList &configFolders,
                                                  const QStringList &applicationFolders,
                                                  const QList<DesktopEntry> &installed);
};

} // namespace vorlune
