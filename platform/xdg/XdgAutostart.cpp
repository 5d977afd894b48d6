#include "platform/xdg/XdgAutostart.h"

#include "core/common/StoredFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vorlune::xdg {

namespace {

// Desktop-entry quoting: the program is one argument whatever its path holds.
QString quotedExec(const QString &program)
{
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
    // Read without waiting on a pipe and only up to the size of any real entry.
    const auto bytes = storedfile::readFollowingLinks(entryPath(), entrySizeLimit);
    return bytes && *bytes && isOnIn(**bytes);
}

bool XdgAutostart::isOnIn(const QByteArray &entry)
{
    bool inMainGroup = false;
    bool on = true;
    for (const QByteArray &rawLine : entry.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.startsWith('[')) {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!inMainGroup || equals < 0)
            continue;
        const QByteArray key = line.left(equals).trimmed();
        const QByteArray value = line.mid(equals + 1).trimmed();
        if ((key == "Hidden" && value == "true") || (key == "X-GNOME-Autostart-enabled" && value == "false"))
            on = false;
    }
    return on;
}

std::expected<void, QString> XdgAutostart::turn(bool on)
{
    const QString path = entryPath();
    // Only the entry itself is ever replaced or removed: a pipe, a device or a folder
    // there is left alone, an entry too large to read is not written over, and a link
    // is never written through; turning off removes a link itself.
    const bool removesLink = !on && QFileInfo(path).isSymLink();
    if (const auto entry = storedfile::read(path, entrySizeLimit); !entry && !removesLink)
        return std::unexpected(entry.error());
    if (!on) {
        if (!QFile::remove(path) && (QFileInfo::exists(path) || QFileInfo(path).isSymLink()))
            return std::unexpected(QStringLiteral("it could not be removed"));
        return {};
    }
    const QByteArray entry = QStringLiteral("[Desktop Entry]\n"
                                            "Type=Application\n"
                                            "Name=Vorlune\n"
                                            "Comment=Names for your desktops\n"
                                            "Exec=%1\n"
                                            "Terminal=false\n"
                                            "X-GNOME-Autostart-enabled=true\n")
                                 .arg(quotedExec(m_command))
                                 .toUtf8();
    return storedfile::write(path, entry);
}

} // namespace vorlune::xdg
