#pragma once

#include <QString>
#include <QStringList>
#include <expected>
#include <optional>

namespace vorlune {

// An application's desktop entry ("<id>.desktop" under the XDG data folders):
// how automations open an application by its id on Linux.
struct DesktopEntry {
    QString id;
    QString filePath;
    QString type;
    QString name;
    QString exec;
    QString tryExec;
    QString icon;
    QString workingDirectory; // the entry's Path
    QString startupWmClass;   // the WM_CLASS its windows carry, when not named after the entry
    bool terminal = false;
    bool hidden = false;
    bool noDisplay = false;
    QStringList mimeTypes;
    QStringList categories;

    bool operator==(const DesktopEntry &) const = default;

    // The "applications" folders of $XDG_DATA_HOME and $XDG_DATA_DIRS, most important first.
    static QStringList applicationFolders();
    // The first entry with that id; an id may name an entry in a subfolder
    // ("kde-foo" for "kde/foo.desktop"), and a trailing ".desktop" is allowed.
    static std::optional<DesktopEntry> find(const QString &id, const QStringList &folders);
    // No real entry comes near this size; a larger one is not read.
    static constexpr qint64 sizeLimit = 1024 * 1024;
    // No icon an entry names comes near this size; a larger file is not read.
    static constexpr qint64 iconFileLimit = 2 * 1024 * 1024;
    static std::expected<DesktopEntry, QString> read(const QString &filePath, const QString &id);
    // The entry an entry file's bytes describe.
    static std::expected<DesktopEntry, QString> parse(const QByteArray &bytes, const QString &filePath,
                                                      const QString &id);
    // Every application a user would pick from a menu: installed and shown, each id once
    // (the first folder wins), sorted by name.
    static QList<DesktopEntry> installedApplications(const QStringList &folders);

    // Whether it can be launched here: an application, not hidden, its TryExec found.
    bool isInstalled() const;
    // Exec split into the program and its arguments, field codes expanded for
    // a launch without files; never run through a shell.
    std::expected<QStringList, QString> commandLine() const;
};

} // namespace vorlune
