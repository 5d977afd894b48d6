/*
 * Turns launch at login on and off through a single desktop entry in the user's autostart folder.
 * turn writes or removes that file and isOn reads it back, so the file is the only record of the
 * setting. The path is worked out anew on each call, and the object itself holds just the command
 * to run.
 */
#include "platform/x11/XdgAutostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>

namespace vorlune::x11 {

namespace {

// Desktop-entry quoting: the program is one argument whatever its path holds.
QString quotedExec(const QString &program)
{
    // Backslashes go first, or those added for the other characters would be doubled too. With the
    // final doubling, a$b becomes "a\\$b" and a single backslash becomes four.
    QString escaped = program;
    escaped.replace(u'\\', QStringLiteral("\\\\"));
    escaped.replace(u'"', QStringLiteral("\\\""));
    escaped.replace(u'`', QStringLiteral("\\`"));
    escaped.replace(u'$', QStringLiteral("\\$"));
    // The key's value is itself an escaped string, so backslashes double once more.
    QString quoted = QStringLiteral("\"") + escaped + QStringLiteral("\"");
    return quoted.replace(u'\\', QStringLiteral("\\\\"));
}

} // namespace

XdgAutostart::XdgAutostart(QString command)
    : m_command(std::move(command))
{
}

QString XdgAutostart::configHome()
{
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative value is ignored, as the XDG base directory rules ask.
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return xdg;
    return QDir::homePath() + QStringLiteral("/.config");
}

QString XdgAutostart::entryPath()
{
    return configHome() + QStringLiteral("/autostart/vorlune.desktop");
}

bool XdgAutostart::isOn() const
{
    const QString path = entryPath();
    if (!QFileInfo::exists(path))
        return false;
    QSettings entry(path, QSettings::IniFormat);
    entry.beginGroup(QStringLiteral("Desktop Entry"));
    // A missing key reads as an empty string, which matches neither word, so an entry without
    // these keys counts as on.
    return entry.value(QStringLiteral("Hidden")).toString() != u"true"
           && entry.value(QStringLiteral("X-GNOME-Autostart-enabled")).toString() != u"false";
}

std::expected<void, QString> XdgAutostart::turn(bool on)
{
    const QString path = entryPath();
    if (!on) {
        // An entry that is already missing counts as success, so turning off twice is no error.
        if (QFileInfo::exists(path) && !QFile::remove(path))
            return std::unexpected(QStringLiteral("cannot remove %1").arg(path));
        return {};
    }
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return std::unexpected(QStringLiteral("cannot create the folder %1").arg(folder));
    // QSaveFile writes to a temporary file and replaces the entry only on commit, so a failed or
    // short write leaves the earlier entry as it was.
    QSaveFile file(path);
    const QByteArray entry = QStringLiteral("[Desktop Entry]\n"
                                            "Type=Application\n"
                                            "Name=Vorlune\n"
                                            "Comment=Names for your desktops\n"
                                            "Exec=%1\n"
                                            "Terminal=false\n"
                                            "X-GNOME-Autostart-enabled=true\n")
                                 .arg(quotedExec(m_command))
                                 .toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(entry) != entry.size() || !file.commit())
        return std::unexpected(file.errorString());
    return {};
}

} // namespace vorlune::x11
